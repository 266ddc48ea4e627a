// The shell's built-in command groups ("plugin:{group}|{command}").
#pragma once

#include <string_view>

#include "platform/shell/context.hpp"
#include "platform/shell/invoke.hpp"

namespace shell {

// Answers an allowed built-in call from what the context knows; every other
// name answers command_not_found(full_name).
[[nodiscard]] InvokeAnswer answer_builtin(const AppContext& context, std::string_view full_name,
                                          std::string_view window_label);

}  // namespace shell
