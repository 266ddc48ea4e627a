// Deciding whether a call may reach a built-in command or the program's handler.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/shell/app.hpp"
#include "platform/shell/context.hpp"

namespace shell {

// "Command " + name + " not allowed by ACL"
[[nodiscard]] std::string not_allowed_by_acl(std::string_view name);

// Succeeds when the call may go on; otherwise the refusal text. `name` is the
// full command name as sent.
[[nodiscard]] std::expected<void, std::string> check_access(const ResolvedAccessList& access,
                                                            std::string_view name,
                                                            std::string_view window_label,
                                                            std::string_view webview_label,
                                                            const Origin& origin);

}  // namespace shell
