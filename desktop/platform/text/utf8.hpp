// Reading bytes as UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The bytes as UTF-8, each maximal invalid subsequence replaced by one U+FFFD
// (the Unicode "substitution of maximal subparts"); valid text comes back unchanged.
[[nodiscard]] std::string decode_utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace text
