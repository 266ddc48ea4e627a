/*
 * Turns raw bytes into valid UTF-8 and encodes code points, both by the rules of
 * utf8_sequence_length in the header: decode_utf8_lossy copies each well-formed sequence and, at
 * an invalid one, writes one U+FFFD and skips its maximal subpart.
 */
#include "platform/text/utf8.hpp"

namespace text {

std::string decode_utf8_lossy(std::string_view bytes) {
  constexpr std::string_view replacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t subpart = 1;
    const std::size_t length = utf8_sequence_length(bytes, at, subpart);
    if (length > 0) {
      out.append(bytes.substr(at, length));
      at += length;
      continue;
    }
    out.append(replacement);
    // subpart is at least 1, so the loop always advances; E2 82 41 gives one U+FFFD for E2 82,
    // then "A".
    at += subpart;
  }
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace text
