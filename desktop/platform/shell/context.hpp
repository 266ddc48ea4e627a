// The constant description the shell is started with: configuration, window
// settings, package identity, icon, embedded assets, access data, page-side API.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/value.hpp"

namespace shell {

// ---- identity ---------------------------------------------------------------

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;     // empty: none
  std::string build_metadata;  // empty: none
  bool operator==(const SemVer&) const = default;
};

// Parses "MAJOR.MINOR.PATCH[-pre][+build]"; fails with a one-line reason.
[[nodiscard]] std::expected<SemVer, std::string> parse_semver(std::string_view text);

struct PackageIdentity {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string code_name;  // lower_snake form of the package name
  bool operator==(const PackageIdentity&) const = default;
};

// ---- window -----------------------------------------------------------------

struct Size {
  double width = 0;
  double height = 0;
  bool operator==(const Size&) const = default;
};

// One window; sizes in logical pixels. Optional settings left empty mean the
// shell's (or the system's) default.
struct WindowSettings {
  std::string label;
  std::string url;  // relative to the program's own origin
  std::string title;
  bool create = true;  // created when the event loop starts
  double width = 800;
  double height = 600;
  std::optional<double> min_width;
  std::optional<double> min_height;
  std::optional<double> max_width;
  std::optional<double> max_height;
  std::optional<double> x;
  std::optional<double> y;
  bool center = false;
  std::optional<bool> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool decorations = true;
  bool shadow = true;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  bool skip_taskbar = false;
  std::optional<std::string> parent;
  std::optional<std::string> window_classname;
  std::optional<std::string> theme;             // "light" / "dark"; none follows the system
  std::optional<std::string> background_color;  // "#rrggbb[aa]"
  bool drag_drop_enabled = true;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  std::optional<bool> devtools;
  bool javascript_disabled = false;
  bool autofill_enabled = true;
  bool incognito = false;
  std::optional<std::string> proxy_url;
  std::optional<std::string> user_agent;
  std::optional<std::string> additional_browser_args;
  std::optional<std::string> data_directory;
  std::optional<std::string> data_store_identifier;
  std::optional<bool> background_throttling;
  bool operator==(const WindowSettings&) const = default;
};

// ---- configuration ----------------------------------------------------------

struct SecuritySettings {
  std::optional<std::string> csp;              // none: pages are sent without a policy
  std::optional<std::string> dev_csp;          // none
  std::map<std::string, std::string> headers;  // extra response headers; empty
  bool freeze_prototype = false;
  bool operator==(const SecuritySettings&) const = default;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  bool inject_page_api = true;  // run the page-side API script in the pages
  std::string frontend_dist;
  std::vector<std::string> bundle_icons;
  std::map<std::string, json::Value> plugins;
  bool operator==(const AppConfig&) const = default;
};

// Raw RGBA, 8 bits per channel, rows top to bottom; refers to constant bytes.
struct Icon {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// ---- embedded assets --------------------------------------------------------

// One stored file: its key ("/" + path inside the frontend directory) and its
// bytes as one Brotli stream. Both point at constant data.
struct EmbeddedAsset {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
};

enum class CspHashKind { script };

struct CspHash {
  CspHashKind kind = CspHashKind::script;
  std::string text;  // "'sha256-<base64>'"
  bool operator==(const CspHash&) const = default;
};

class EmbeddedAssetTable {
 public:
  EmbeddedAssetTable() = default;
  // `assets` must stay alive as long as the table (a constant array).
  EmbeddedAssetTable(std::span<const EmbeddedAsset> assets, std::vector<CspHash> global_hashes,
                     std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes = {});

  // Exact match of the whole key, decompressed into a new buffer. A stream that
  // fails to decompress counts as absent.
  [[nodiscard]] std::optional<std::string> get(std::string_view key) const;
  // Every stored (key, bytes) pair, bytes as stored.
  std::span<const EmbeddedAsset> iter() const { return assets_; }
  // The global hashes, then the page's own ones when it has any.
  std::vector<CspHash> script_hashes(std::string_view page_key) const;
  // Run once when the shell sets up; nothing to prepare.
  void setup() const {}

  const std::vector<CspHash>& global_hashes() const { return global_hashes_; }
  const std::map<std::string, std::vector<CspHash>, std::less<>>& page_hashes() const {
    return page_hashes_;
  }

 private:
  std::span<const EmbeddedAsset> assets_;
  std::vector<CspHash> global_hashes_;
  std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes_;
};

// What the shell answers to a request for a path on the program's own origin.
struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::string body;
  bool operator==(const AssetResponse&) const = default;
};

// `request_path` is the URL's path, possibly followed by "?query" or "#frag".
// Never fails: a missing page gives status 500.
AssetResponse serve_asset(const EmbeddedAssetTable& table, std::string_view request_path);

// ---- access data of the built-in commands ------------------------------------

struct PermissionEntry {
  std::string identifier;
  std::vector<std::string> allowed_commands;
  std::vector<std::string> denied_commands;
  std::optional<std::string> description;
  std::optional<std::vector<json::Value>> scope_allow;
  std::optional<std::vector<json::Value>> scope_deny;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;
  bool operator==(const PermissionEntry&) const = default;
};

struct PermissionSetEntry {
  std::string identifier;
  std::string description;
  std::vector<std::string> members;  // "allow-x" in a group, "core:path:default" in core
  bool operator==(const PermissionSetEntry&) const = default;
};

struct PermissionManifest {
  std::optional<PermissionSetEntry> default_set;
  std::map<std::string, PermissionEntry> permissions;
  std::map<std::string, PermissionSetEntry> sets;
  std::optional<json::Value> scope_schema;
  bool operator==(const PermissionManifest&) const = default;
};

// A window or web view label pattern. Only plain labels are used.
struct LabelPattern {
  std::string label;
  bool matches(std::string_view candidate) const { return candidate == label; }
  bool operator==(const LabelPattern&) const = default;
};

// Fails on a pattern no label can match (empty, or holding a character that
// labels never contain).
[[nodiscard]] std::expected<LabelPattern, std::string> compile_label_pattern(std::string_view text);

// Where a grant applies: the program's own origin, or remote URLs equal to `remote_url`.
struct GrantOrigin {
  bool local = true;
  std::string remote_url;
  bool operator==(const GrantOrigin&) const = default;
};

struct CommandGrant {
  std::optional<std::uint64_t> scope_id;
  std::vector<LabelPattern> windows;
  std::vector<LabelPattern> webviews;
  GrantOrigin origin;
  bool operator==(const CommandGrant&) const = default;
};

struct ScopeValues {
  std::vector<json::Value> allow;
  std::vector<json::Value> deny;
  bool operator==(const ScopeValues&) const = default;
};

struct ResolvedAccessList {
  std::map<std::string, std::vector<CommandGrant>> allowed_commands;  // by full name
  std::map<std::string, std::vector<CommandGrant>> denied_commands;
  std::map<std::uint64_t, ScopeValues> command_scope;  // by a grant's scope id
  std::map<std::string, ScopeValues> global_scope;     // by group
  bool own_commands_listed = false;
  bool operator==(const ResolvedAccessList&) const = default;
};

struct CommandAccessData {
  std::map<std::string, PermissionManifest> manifests;  // "core", "core:app", …
  ResolvedAccessList resolved;
  bool operator==(const CommandAccessData&) const = default;
};

// ---- the whole context --------------------------------------------------------

struct AppContext {
  AppConfig config;
  PackageIdentity package;
  Icon default_window_icon;
  CommandAccessData access;
  EmbeddedAssetTable assets;
  // Exactly one script: the shell's page-side API (see page_api_script()).
  std::vector<std::string_view> page_api_scripts;
};

// The shell's page-side API. It defines `window.__LUMERAND__` with
// `core.invoke(cmd, args)`, whose promise is fulfilled with the JSON result or
// rejected with the error as a plain string. It sends through the transport
// hook `window.__LUMERAND_IPC__(cmd, args)`, looked up at each call, which the
// transport's own snippet defines: it returns a promise fulfilled with the
// result, or rejected with the error text (a string, or an Error whose message
// is the text). Wrappers of built-in groups: `app.getName()`, `app.getVersion()`,
// `app.getIdentifier()`, `app.getShellVersion()`, `window.getTitle()`.
std::string_view page_api_script();

// The version text of this shell, answered by `plugin:app|shell_version`.
inline constexpr std::string_view shell_version = "1.0.0";

}  // namespace shell
