/*
 * Decides a call against the resolved access list. The channel fetch command always passes, and
 * non-plugin commands from the program's own origin pass unless its commands are listed. Otherwise
 * a deny entry refuses the call first, and an allow entry passes it only if one of its grants
 * matches both the origin and the window or webview label.
 */
#include "platform/shell/access_check.hpp"

#include <algorithm>

namespace shell {
namespace {

// A local grant matches only a local call; a remote grant matches only a remote call whose URL
// equals remote_url exactly.
bool origin_matches(const GrantOrigin& grant, const Origin& origin) {
  if (grant.local || origin.local)
    return grant.local && origin.local;
  return grant.remote_url == origin.url;
}

// Both conditions are needed: the origin, then any webview pattern against the webview label or
// any window pattern against the window label.
bool grant_matches(const CommandGrant& grant, std::string_view window_label,
                   std::string_view webview_label, const Origin& origin) {
  if (!origin_matches(grant.origin, origin))
    return false;
  auto matches = [](std::string_view label) {
    return [label](const LabelPattern& pattern) { return pattern.matches(label); };
  };
  return std::ranges::any_of(grant.webviews, matches(webview_label)) ||
         std::ranges::any_of(grant.windows, matches(window_label));
}

}  // namespace

std::string not_allowed_by_acl(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

std::expected<void, std::string> check_access(const ResolvedAccessList& access,
                                              std::string_view name, std::string_view window_label,
                                              std::string_view webview_label,
                                              const Origin& origin) {
  if (name == channel_fetch_command)
    return {};
  // Commands starting with "plugin:", and every remote call, always go through the lists below.
  if (!name.starts_with("plugin:") && origin.local && !access.own_commands_listed)
    return {};
  const std::string key(name);
  // A denial wins even when an allow entry for the same name exists.
  if (access.denied_commands.contains(key))
    return std::unexpected(not_allowed_by_acl(name));
  auto allowed = access.allowed_commands.find(key);
  if (allowed == access.allowed_commands.end())
    return std::unexpected(not_allowed_by_acl(name));
  for (const CommandGrant& grant : allowed->second)
    if (grant_matches(grant, window_label, webview_label, origin))
      return {};
  // The command is allowed somewhere, but no grant covers this origin and these labels.
  return std::unexpected(not_allowed_by_acl(name));
}

}  // namespace shell
