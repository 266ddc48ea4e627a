// MP4 brands, the WebM DocType and MP3 frames, read from the first bytes.
#include "platform/shell/media_signatures.hpp"

#include <array>
#include <cstddef>
#include <cstdint>

namespace shell {
namespace {

// The byte is returned unsigned so that masks and comparisons do not depend on the signedness of
// char.
std::uint8_t at(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}

// Length of the EBML variable-size integer starting at `i`: its leading zero
// bits plus one, at most 8.
std::size_t vint_size(std::string_view bytes, std::size_t i) {
  // The mask walks down from the top bit until a set bit is found. A byte of 0x42 has one leading
  // zero, so the size is 2. The loop also stops at 8 or at the buffer length.
  std::uint8_t mask = 0x80;
  std::size_t size = 1;
  while (size < 8 && size < bytes.size() && (at(bytes, i) & mask) == 0) {
    mask >>= 1;
    ++size;
  }
  return size;
}

// `pattern` at `i` once any 0x00 bytes there are skipped.
bool matches_padded(std::string_view bytes, std::size_t i, std::string_view pattern) {
  while (i < bytes.size() && bytes[i] == '\0') ++i;
  return bytes.substr(i).starts_with(pattern);
}

// Both tables are indexed by the four-bit rate field. Index 15 is rejected earlier, so 15 entries
// cover every accepted value.
constexpr std::array<std::uint32_t, 15> mp3_rates = {0,      32000,  40000,  48000,  56000,
                                                     64000,  80000,  96000,  112000, 128000,
                                                     160000, 192000, 224000, 256000, 320000};
constexpr std::array<std::uint32_t, 15> mp25_rates = {0,     8000,   16000,  24000,  32000,
                                                      40000, 48000,  56000,  64000,  80000,
                                                      96000, 112000, 128000, 144000, 160000};
// The two-bit sample rate field indexes this table, and value 3 is rejected in is_mp3_header.
constexpr std::array<std::uint32_t, 3> sample_rates = {44100, 48000, 32000};

bool is_mp3_header(std::string_view bytes, std::size_t s) {
  // All four header bytes must be present before any of them is read.
  if (bytes.size() < s + 4)
    return false;
  // The first 11 bits must all be set.
  if (at(bytes, s) != 0xFF || (at(bytes, s + 1) & 0xE0) != 0xE0)
    return false;
  // Layer bits 01: layer III.
  if ((at(bytes, s + 1) & 0x06) >> 1 != 1)
    return false;
  // A rate index of 15 is refused, so mp3_frame_size never reads past the tables.
  if ((at(bytes, s + 2) & 0xF0) >> 4 == 15)
    return false;
  // A sample rate index of 3 is refused, so the lookup in sample_rates stays within its three
  // entries.
  return (at(bytes, s + 2) & 0x0C) >> 2 != 3;
}

// The frame's length in bytes, from a header that is_mp3_header accepted.
std::size_t mp3_frame_size(std::string_view bytes, std::size_t s) {
  // The version field is the two bits at 0x18, and odd values choose the higher rate table.
  const unsigned version = (at(bytes, s + 1) & 0x18) >> 3;
  const unsigned rate_index = (at(bytes, s + 2) & 0xF0) >> 4;
  // Version bits 11 are MPEG-1; MPEG-2 and 2.5 have the lower rates.
  const std::uint32_t bit_rate = (version & 0x01) ? mp3_rates[rate_index] : mp25_rates[rate_index];
  const std::uint32_t frequency = sample_rates[(at(bytes, s + 2) & 0x0C) >> 2];
  const std::uint32_t scale = version == 1 ? 72 : 144;
  // For example, a version value of 3 with rate index 9 and sample index 0 gives 128000 × 144 /
  // 44100. That is 417 after integer division, and 418 with padding.
  std::size_t size = std::size_t{bit_rate} * scale / frequency;
  // A set padding bit adds one byte to the frame.
  if ((at(bytes, s + 2) & 0x02) != 0)
    ++size;
  return size;
}

}  // namespace

bool is_mp4(std::string_view header) {
  if (header.size() < 12)
    return false;
  // The first four bytes are read as a big-endian box size.
  const std::size_t box_size = std::size_t{at(header, 0)} << 24 | std::size_t{at(header, 1)} << 16 |
                               std::size_t{at(header, 2)} << 8 | at(header, 3);
  // The whole box must lie inside the header, and its size must be a multiple of four.
  if (header.size() < box_size || box_size % 4 != 0)
    return false;
  if (header.substr(4, 4) != "ftyp")
    return false;
  // The major brand at offset 8 is checked first. The compatible brands are then scanned from
  // offset 16 in steps of four, skipping the four bytes at offset 12.
  if (header.substr(8, 3) == "mp4")
    return true;
  for (std::size_t read = 16; read < box_size; read += 4)
    if (header.substr(read, 3) == "mp4")
      return true;
  return false;
}

bool is_webm(std::string_view header) {
  if (!header.starts_with("\x1A\x45\xDF\xA3"))
    return false;
  // The scan looks for the bytes 0x42 0x82 no further than index 37.
  for (std::size_t i = 4; i < header.size() && i < 38; ++i) {
    if (i + 1 >= header.size() || at(header, i) != 0x42 || at(header, i + 1) != 0x82)
      continue;
    i += 2;
    if (i >= header.size())
      return false;
    // The element's size field is skipped, and its length comes from vint_size.
    i += vint_size(header, i);
    // More than four bytes must remain for "webm" to be compared.
    if (i + 4 >= header.size())
      return false;
    // The value may begin with zero bytes, which matches_padded skips.
    if (matches_padded(header, i, "webm"))
      return true;
  }
  return false;
}

bool is_mp3_without_id3(std::string_view header) {
  if (!is_mp3_header(header, 0))
    return false;
  const std::size_t skipped = mp3_frame_size(header, 0);
  // A computed size under 4, or past the end of the header, cannot locate a second header.
  if (skipped < 4 || skipped > header.size())
    return false;
  return is_mp3_header(header, skipped);
}

}  // namespace shell
