// The user's text for an operating-system failure.
#pragma once

#include <string>

namespace workspace {

// The system's message for errno code, trailing white space removed, then
// " (os error N)": "No such file or directory (os error 2)".
[[nodiscard]] std::string os_error_text(int code);

}  // namespace workspace
