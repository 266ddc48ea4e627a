#include "lib/workspace/os_error.hpp"

#include <string.h>

namespace workspace {

std::string os_error_text(int code) {
  char buffer[256];
  // GNU strerror_r: returns either buffer or a static message.
  std::string message = strerror_r(code, buffer, sizeof buffer);
  while (!message.empty() && (message.back() == ' ' || message.back() == '\t' ||
                              message.back() == '\n' || message.back() == '\r'))
    message.pop_back();
  return message + " (os error " + std::to_string(code) + ")";
}

}  // namespace workspace
