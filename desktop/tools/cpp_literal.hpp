// Writing C++ source text from the generators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tools {

// A string literal: printable ASCII as is, everything else as octal escapes
// (octal takes at most three digits, so a following digit can't join it).
inline std::string cpp_string(std::string_view text) {
  static constexpr char octal[] = "01234567";
  std::string out = "\"";
  for (char c : text) {
    auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\' && c != '?') {
      out.push_back(c);
      continue;
    }
    out.push_back('\\');
    out.push_back(octal[(byte >> 6) & 7]);
    out.push_back(octal[(byte >> 3) & 7]);
    out.push_back(octal[byte & 7]);
  }
  out.push_back('"');
  return out;
}

}  // namespace tools
