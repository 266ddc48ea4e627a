// Whether raw bytes (a file, an environment value) are well-formed UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/json/utf8.hpp"

namespace workspace {

// No overlong forms, no surrogates, nothing above U+10FFFF.
[[nodiscard]] inline bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = json::utf8::sequence_length(bytes, i);
    if (length == 0)
      return false;
    i += length;
  }
  return true;
}

}  // namespace workspace
