/*
 * Assembles the shell's AppContext from build-time constants: the window config, the package
 * identity, the permission manifests, the resolved grants, the window icon and the page API
 * script. Only two steps can fail: parsing the version text and compiling a window pattern. TRY
 * hands their error back to build_app_context, which returns it to its caller.
 */
#include "lib/context/build_app_context.hpp"

#include <utility>

#include "lib/context/app_constants.hpp"
#include "lib/context/window_icon.hpp"
#include "platform/try.hpp"

namespace context {
namespace {

[[nodiscard]] std::expected<shell::PackageIdentity, std::string> package_identity() {
  const PackageConstants constants = generated_package();
  shell::PackageIdentity package;
  package.name = std::string(constants.name);
  package.version = TRY(shell::parse_semver(constants.version));
  package.description = std::string(constants.description);
  package.code_name = std::string(constants.code_name);
  return package;
}

// Works in three passes whose order matters. First, every manifest key gets an empty set named
// "default", so the second pass finds a set to append default members to, in stored order. Third,
// each permission row becomes an entry keyed by its identifier.
std::map<std::string, shell::PermissionManifest> permission_manifests() {
  std::map<std::string, shell::PermissionManifest> manifests;
  for (std::string_view key : generated_manifest_keys())
    manifests[std::string(key)].default_set = shell::PermissionSetEntry{"default", "", {}};
  for (const DefaultMemberRow& row : generated_default_members())
    manifests[std::string(row.manifest)].default_set->members.emplace_back(row.member);
  for (const PermissionRow& row : generated_permissions()) {
    shell::PermissionEntry entry;
    entry.identifier = std::string(row.identifier);
    // A row fills at most one of the two texts, and an empty text adds no command.
    if (!row.allowed.empty())
      entry.allowed_commands.emplace_back(row.allowed);
    if (!row.denied.empty())
      entry.denied_commands.emplace_back(row.denied);
    manifests[std::string(row.manifest)].permissions.emplace(entry.identifier, std::move(entry));
  }
  return manifests;
}

// Each grant compiles its window pattern and is marked as local origin. It is then appended to the
// denied or allowed list under its full command name, so several rows for one name accumulate.
[[nodiscard]] std::expected<shell::ResolvedAccessList, std::string> resolved_access_list() {
  shell::ResolvedAccessList resolved;
  for (const GrantRow& row : generated_grants()) {
    shell::CommandGrant grant;
    grant.windows.push_back(TRY(shell::compile_label_pattern(row.window_pattern)));
    grant.origin.local = true;
    auto& part = row.denied ? resolved.denied_commands : resolved.allowed_commands;
    part[std::string(row.full_name)].push_back(std::move(grant));
  }
  return resolved;
}

}  // namespace

std::expected<shell::AppContext, std::string> build_app_context(shell::EmbeddedAssetTable assets) {
  shell::AppContext context;
  context.config = generated_config();
  context.assets = std::move(assets);
  context.package = TRY(package_identity());
  context.access.manifests = permission_manifests();
  context.access.resolved = TRY(resolved_access_list());
  context.default_window_icon = shell::Icon{window_icon_rgba(), window_icon_size, window_icon_size};
  context.page_api_scripts.push_back(shell::page_api_script());
  return context;
}

}  // namespace context
