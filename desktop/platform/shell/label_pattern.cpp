// Window and web view label patterns.
#include "platform/shell/context.hpp"

namespace shell {

std::expected<LabelPattern, std::string> compile_label_pattern(std::string_view text) {
  if (text.empty())
    return std::unexpected("empty label pattern");
  // Every character must be an ASCII letter or digit, or one of '-', '/', ':' or '_'. A pattern
  // such as "main*" therefore fails on the '*'. Accepted text is stored verbatim.
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '/' || c == ':' || c == '_';
    if (!ok)
      return std::unexpected("invalid label pattern `" + std::string(text) + "`");
  }
  return LabelPattern{std::string(text)};
}

}  // namespace shell
