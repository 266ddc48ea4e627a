// Code points and percent-encoding, as the URL parser and its host parser use them.
#pragma once

#include <string>
#include <string_view>

namespace https::url_text {

// Past the last code point of the input.
inline constexpr char32_t eof = 0xFFFFFFFF;

inline bool is_alpha(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool is_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
inline bool is_hex(char32_t c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
inline char32_t lower(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// The code points of valid UTF-8 text.
std::u32string code_points(std::string_view text);
std::string to_utf8(std::u32string_view text);

// The percent-encode sets, each a superset of the one before it.
enum class EncodeSet { c0_control, fragment, query, special_query, path, userinfo };

// Appends the bytes, each one in `set` written as %XX.
void percent_encode(std::string& out, std::string_view bytes, EncodeSet set);
void percent_encode(std::string& out, char32_t c, EncodeSet set);

}  // namespace https::url_text
