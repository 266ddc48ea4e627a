// The access data of the built-in commands, and calls checked against it.
#include <gtest/gtest.h>

#include <set>

#include "context/built_context.hpp"
#include "lib/context/build_app_context.hpp"
#include "platform/shell/app.hpp"
#include "shell/test_transport.hpp"

namespace {

using Names = std::vector<std::string>;

// The commands each group's default set allows, in stored order.
const std::vector<std::pair<std::string, Names>> default_commands = {
    {"core:app",
     {"version", "name", "shell_version", "identifier", "bundle_type", "register_listener",
      "remove_listener", "supports_multiple_windows"}},
    {"core:event", {"listen", "unlisten", "emit", "emit_to"}},
    {"core:image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"core:menu",
     {"new",
      "append",
      "prepend",
      "insert",
      "remove",
      "remove_at",
      "items",
      "get",
      "popup",
      "create_default",
      "set_as_app_menu",
      "set_as_window_menu",
      "text",
      "set_text",
      "is_enabled",
      "set_enabled",
      "set_accelerator",
      "set_as_windows_menu_for_nsapp",
      "set_as_help_menu_for_nsapp",
      "is_checked",
      "set_checked",
      "set_icon"}},
    {"core:path",
     {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
      "is_absolute"}},
    {"core:resources", {"close"}},
    {"core:tray",
     {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
      "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_icon_with_as_template",
      "set_show_menu_on_left_click"}},
    {"core:webview",
     {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"core:window", {"get_all_windows",    "scale_factor",
                     "inner_position",     "outer_position",
                     "inner_size",         "outer_size",
                     "is_fullscreen",      "is_minimized",
                     "is_maximized",       "is_focused",
                     "is_decorated",       "is_resizable",
                     "is_maximizable",     "is_minimizable",
                     "is_closable",        "is_visible",
                     "is_enabled",         "title",
                     "current_monitor",    "primary_monitor",
                     "monitor_from_point", "available_monitors",
                     "cursor_position",    "theme",
                     "is_always_on_top",   "activity_name",
                     "scene_identifier",   "internal_toggle_maximize"}},
};

// Checks the access data the built context holds for the built-in command groups, and how
// App::invoke applies it. Every allow permission in the manifests must have a deny twin, the
// default sets must list their members in stored order, and the resolved list must grant exactly
// those defaults to the main window from the local origin. CheckedCall builds an App over a test
// transport with a handler that records each command it receives and answers only load_workspace.
// Tests can then tell a call refused or answered by the shell from one passed on to the program.
const std::map<std::string, std::size_t> command_counts = {
    {"core", 0},          {"core:app", 15},    {"core:event", 4},     {"core:image", 5},
    {"core:menu", 22},    {"core:path", 8},    {"core:resources", 1}, {"core:tray", 12},
    {"core:webview", 18}, {"core:window", 78},
};

// Turns a command name into the form used in permission ids, for example set_title into set-title.
std::string dashed(std::string name) {
  for (char& c : name)
    if (c == '_')
      c = '-';
  return name;
}

using AccessData = context_test::BuiltContext;

TEST_F(AccessData, ManifestsFollowTheAllowDenyRule) {
  const auto& manifests = ctx.access.manifests;
  // Ten manifests: core plus the nine groups.
  ASSERT_EQ(manifests.size(), 10u);
  std::size_t total = 0;
  for (const auto& [key, count] : command_counts) {
    ASSERT_TRUE(manifests.contains(key)) << key;
    const shell::PermissionManifest& m = manifests.at(key);
    // Each command has exactly two permissions, one allow and one deny, so the table holds half
    // the permission count.
    EXPECT_EQ(m.permissions.size(), 2 * count) << key;
    EXPECT_TRUE(m.sets.empty());
    EXPECT_FALSE(m.scope_schema.has_value());
    ASSERT_TRUE(m.default_set.has_value());
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    total += m.permissions.size();
    for (const auto& [id, entry] : m.permissions) {
      EXPECT_EQ(entry.identifier, id);
      const bool allow = id.starts_with("allow-");
      ASSERT_TRUE(allow || id.starts_with("deny-")) << id;
      const Names& named = allow ? entry.allowed_commands : entry.denied_commands;
      const Names& other = allow ? entry.denied_commands : entry.allowed_commands;
      ASSERT_EQ(named.size(), 1u) << id;
      EXPECT_TRUE(other.empty()) << id;
      // For example, deny-set-title must deny only set_title, and its twin allow-set-title must
      // also exist.
      EXPECT_EQ(id, (allow ? "allow-" : "deny-") + dashed(named[0]));
      const std::string twin = (allow ? "deny-" : "allow-") + dashed(named[0]);
      EXPECT_TRUE(m.permissions.contains(twin)) << twin;
      EXPECT_FALSE(entry.description || entry.scope_allow || entry.scope_deny || entry.platforms ||
                   entry.version)
          << id;
    }
  }
  // 2 × (15+4+5+22+8+1+12+18+78) = 2 × 163 = 326.
  EXPECT_EQ(total, 326u);
  const auto& help = manifests.at("core:menu").permissions.at("allow-set-as-help-menu-for-nsapp");
  EXPECT_EQ(help.allowed_commands, Names{"set_as_help_menu_for_nsapp"});
  const auto& title = manifests.at("core:window").permissions.at("deny-set-title");
  EXPECT_EQ(title.denied_commands, Names{"set_title"});
}

TEST_F(AccessData, DefaultSetsInStoredOrder) {
  // core has no commands of its own; its default set names each group's default, in this stored
  // order, which is not sorted.
  EXPECT_EQ(ctx.access.manifests.at("core").default_set->members,
            (Names{"core:path:default", "core:event:default", "core:window:default",
                   "core:webview:default", "core:app:default", "core:image:default",
                   "core:resources:default", "core:menu:default", "core:tray:default"}));
  for (const auto& [key, commands] : default_commands) {
    Names members;
    // A default set lists allow permissions, so the expected members are built from the command
    // names.
    for (const std::string& c : commands) members.push_back("allow-" + dashed(c));
    EXPECT_EQ(ctx.access.manifests.at(key).default_set->members, members) << key;
  }
}

TEST_F(AccessData, ResolvedListGrantsTheDefaultsToMainOnly) {
  const shell::ResolvedAccessList& resolved = ctx.access.resolved;
  std::set<std::string> expected;
  // substr(5) drops "core:", so core:window with title becomes plugin:window|title.
  for (const auto& [key, commands] : default_commands)
    for (const std::string& c : commands) expected.insert("plugin:" + key.substr(5) + "|" + c);
  // 8+4+5+22+8+1+12+4+28 = 92 default commands.
  ASSERT_EQ(expected.size(), 92u);

  std::set<std::string> names;
  shell::CommandGrant main;
  main.windows.push_back(shell::LabelPattern{"main"});
  // The only grant expected for each command: window label main, local origin.
  main.origin.local = true;
  for (const auto& [name, grants] : resolved.allowed_commands) {
    names.insert(name);
    EXPECT_EQ(grants, std::vector<shell::CommandGrant>{main}) << name;
  }
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(resolved.denied_commands.empty());
  EXPECT_TRUE(resolved.command_scope.empty());
  EXPECT_TRUE(resolved.global_scope.empty());
  EXPECT_FALSE(resolved.own_commands_listed);
}

// Calls through App::invoke with the real context, as both transports make them.
class CheckedCall : public AccessData {
 protected:
  void SetUp() override {
    AccessData::SetUp();
    shell::Builder builder;
    // The handler returns false for every command except load_workspace, which leaves the
    // not-found answer to the shell.
    builder.invoke_handler([this](shell::Invoke& call) {
      handled.push_back(call.command);
      if (call.command != "load_workspace")
        return false;
      call.respond(json::Value("vue"));
      return true;
    });
    auto built = builder.build(ctx, transport);
    ASSERT_TRUE(built.has_value());
    app.emplace(std::move(*built));
  }

  shell::InvokeAnswer call(const std::string& command, const std::string& window = "main",
                           shell::Origin origin = {}) {
    shell::InvokeRequest r;
    r.command = command;
    r.body = json::Object{};
    // The call carries the app's own invoke key, so only the command, window and origin decide the
    // outcome.
    r.key = app->invoke_key();
    r.origin = std::move(origin);
    r.window_label = window;
    r.webview_label = window;
    return app->invoke(std::move(r));
  }

  static std::unexpected<std::string> refused(const std::string& name) {
    return std::unexpected("Command " + name + " not allowed by ACL");
  }

  TestTransport transport;
  std::optional<shell::App> app;
  Names handled;
};

TEST_F(CheckedCall, DefaultBuiltInsAnswerFromMain) {
  // Built-ins answer with the app's window title, name, version and identifier without reaching
  // the handler.
  EXPECT_EQ(call("plugin:window|title"), shell::InvokeAnswer("Lumerand Desktop \u2014 Orvelle"));
  EXPECT_EQ(call("plugin:app|name"), shell::InvokeAnswer("Lumerand Desktop"));
  EXPECT_EQ(call("plugin:app|version"), shell::InvokeAnswer("0.1.0"));
  EXPECT_EQ(call("plugin:app|identifier"), shell::InvokeAnswer("fr.lumerand.desktop"));
  // path|join is in the defaults and passes the access check, yet no built-in answers it, and
  // handled stays empty.
  EXPECT_EQ(call("plugin:path|join"),
            std::unexpected(std::string("Command plugin:path|join not found")));
  EXPECT_TRUE(handled.empty());
}

// Refused with the full name: commands outside the defaults, unknown groups, a name without a bar,
// wrong case in a command or window label, a window other than main, and any non-local origin.
// That last case covers program commands such as load_workspace and a loopback URL for save_bien.
TEST_F(CheckedCall, EverythingElseIsRefusedWithTheFullName) {
  const shell::Origin remote{false, "https://evil.example"};
  struct Case {
    std::string name;
    std::string window;
    shell::Origin origin;
  };
  const Case cases[] = {
      {"plugin:window|set_title", "main", {}},
      {"plugin:app|app_show", "main", {}},
      {"plugin:webview|create_webview", "main", {}},
      {"plugin:window|close", "main", {}},
      {"plugin:nogroup|x", "main", {}},
      {"plugin:nobar", "main", {}},
      {"plugin:window|Title", "main", {}},
      {"plugin:window|title", "other", {}},
      {"plugin:app|name", "Main", {}},
      {"plugin:window|title", "main", remote},
      {"plugin:app|version", "main", remote},
      {"load_workspace", "main", remote},
      {"save_bien", "main", {false, "http://127.0.0.1:1/"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call(c.name, c.window, c.origin), refused(c.name)) << c.name << " " << c.window;
  EXPECT_TRUE(handled.empty());
}

TEST_F(CheckedCall, ProgramCommandsFromTheOwnOriginGoStraightToTheHandler) {
  EXPECT_EQ(call("load_workspace"), shell::InvokeAnswer("vue"));
  // Program commands are not tied to main. Any window label from the local origin reaches the
  // handler, and an unknown name is passed through too, then answered as not found.
  EXPECT_EQ(call("load_workspace", "any-window"), shell::InvokeAnswer("vue"));
  EXPECT_EQ(call("no_such_command"),
            std::unexpected(std::string("Command no_such_command not found")));
  EXPECT_EQ(handled, (Names{"load_workspace", "load_workspace", "no_such_command"}));
}

}  // namespace
