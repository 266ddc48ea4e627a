// UTF-8: well-formed sequences, code points, and bytes read as text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// How many bytes from bytes[at] form one well-formed sequence, or 0 when they
// don't (overlong forms, surrogates, values above U+10FFFF, cut sequences);
// then `subpart` is the length of the maximal subpart, the bytes that start
// some well-formed sequence and are replaced as one.
inline std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at,
                                        std::size_t& subpart) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  subpart = 1;
  if (lead < 0x80)
    return 1;
  std::size_t trail = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trail = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trail = 2;
    low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trail = 3;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t k = 1; k <= trail; ++k) {
    if (at + k >= bytes.size())
      return 0;
    const unsigned char b = byte(at + k);
    const unsigned char lo = k == 1 ? low : 0x80;
    const unsigned char hi = k == 1 ? high : 0xBF;
    if (b < lo || b > hi)
      return 0;
    subpart = k + 1;
  }
  return trail + 1;
}

inline std::size_t utf8_sequence_length(std::string_view bytes, std::size_t at) {
  std::size_t subpart = 1;
  return utf8_sequence_length(bytes, at, subpart);
}

// The length of the well-formed sequence at bytes[at] and its code point in
// `cp`; 0 (and `cp` untouched) when the bytes there are not one.
inline std::size_t decode_utf8(std::string_view bytes, std::size_t at, char32_t& cp) {
  const std::size_t length = utf8_sequence_length(bytes, at);
  if (length == 0)
    return 0;
  constexpr unsigned char lead_bits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = static_cast<unsigned char>(bytes[at]) & lead_bits[length];
  for (std::size_t k = 1; k < length; ++k)
    value = (value << 6) | (static_cast<unsigned char>(bytes[at + k]) & 0x3F);
  cp = value;
  return length;
}

// Whether raw bytes (a file, an environment value) are well-formed UTF-8.
[[nodiscard]] inline bool is_valid_utf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8_sequence_length(bytes, at);
    if (length == 0)
      return false;
    at += length;
  }
  return true;
}

// The bytes as UTF-8, each maximal invalid subsequence replaced by one U+FFFD
// (the Unicode "substitution of maximal subparts"); valid text comes back unchanged.
[[nodiscard]] std::string decode_utf8_lossy(std::string_view bytes);

// Appends the UTF-8 form of a Unicode scalar value.
void append_utf8(std::string& out, char32_t code_point);

}  // namespace text
