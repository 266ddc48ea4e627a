// Constants generated at build time from desktop/app.json and desktop/capabilities/.
#pragma once

#include <span>
#include <string_view>

#include "platform/shell/context.hpp"

namespace context {

// The configuration as written in app.json: identity, windows, frontend
// directory, bundle icons. Security and plug-in settings stay empty.
shell::AppConfig generated_config();

struct PackageConstants {
  std::string_view name;
  std::string_view version;
  std::string_view description;
  std::string_view code_name;
};
PackageConstants generated_package();

// One permission of a manifest: it allows or denies one command.
struct PermissionRow {
  std::string_view manifest;
  std::string_view identifier;
  std::string_view allowed;  // empty when the permission denies
  std::string_view denied;   // empty when the permission allows
};

// One member of a manifest's default set, in stored order.
struct DefaultMemberRow {
  std::string_view manifest;
  std::string_view member;
};

// One grant of the resolved access list, by full command name.
struct GrantRow {
  std::string_view full_name;
  std::string_view window_pattern;
  bool denied;
};

std::span<const std::string_view> generated_manifest_keys();
std::span<const PermissionRow> generated_permissions();
std::span<const DefaultMemberRow> generated_default_members();
std::span<const GrantRow> generated_grants();

}  // namespace context
