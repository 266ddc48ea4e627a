// Bulk scanning of string bytes that need no special handling, eight at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace json::scan {

// Bytes that end a plain run: '"', '\\', controls below 0x20 and, when
// asked, every byte from 0x80 (so that UTF-8 can be checked).
template <bool StopAtHigh>
constexpr bool is_special(unsigned char c) {
  return c == '"' || c == '\\' || c < 0x20 || (StopAtHigh && c >= 0x80);
}

template <bool StopAtHigh>
inline bool word_is_plain(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ULL;
  constexpr std::uint64_t highs = 0x8080808080808080ULL;
  const std::uint64_t quote = w ^ (ones * '"');
  const std::uint64_t backslash = w ^ (ones * '\\');
  std::uint64_t hits =
      ((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((w - ones * 0x20) & ~w);
  if constexpr (StopAtHigh)
    hits |= w;
  return (hits & highs) == 0;
}

// The index of the first special byte at or after `i`, or `n`.
template <bool StopAtHigh>
inline std::size_t plain_run_end(const char* data, std::size_t i, std::size_t n) {
  while (i + 8 <= n) {
    std::uint64_t w;
    std::memcpy(&w, data + i, 8);
    if (!word_is_plain<StopAtHigh>(w))
      break;
    i += 8;
  }
  while (i < n && !is_special<StopAtHigh>(static_cast<unsigned char>(data[i]))) ++i;
  return i;
}

}  // namespace json::scan
