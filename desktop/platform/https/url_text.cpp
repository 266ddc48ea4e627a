/*
 * Converts between UTF-8 text and strings of code points, and appends percent-encoded bytes for
 * the URL parser. code_points works out each sequence's length from its lead byte and needs valid
 * UTF-8, as it checks no continuation bytes. to_utf8 goes the other way through append_utf8.
 * percent_encode tests each byte against one of the nested encode sets in in_set, where each set
 * adds bytes to a narrower one. The char32_t overload first encodes the code point as UTF-8.
 */
#include "platform/https/url_text.hpp"

#include "platform/text/utf8.hpp"

namespace https::url_text {

std::u32string code_points(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Length from the lead byte: below 0x80 is one byte, below 0xE0 two, below 0xF0 three,
    // otherwise four. The next line keeps 7, 5, 4 or 3 payload bits to match.
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < n; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(c);
    i += n;
  }
  return out;
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) text::append_utf8(out, c);
  return out;
}

namespace {

bool in_set(unsigned char b, EncodeSet set) {
  // Every byte outside printable ASCII 0x20–0x7E is in every set, so each byte of a multi-byte
  // UTF-8 sequence is always escaped.
  if (b < 0x20 || b > 0x7E)
    return true;
  switch (set) {
    case EncodeSet::c0_control:
      return false;
    case EncodeSet::fragment:
      return b == ' ' || b == '"' || b == '<' || b == '>' || b == '`';
    case EncodeSet::query:
      return b == ' ' || b == '"' || b == '#' || b == '<' || b == '>';
    case EncodeSet::special_query:
      return in_set(b, EncodeSet::query) || b == '\'';
    case EncodeSet::path:
      return in_set(b, EncodeSet::query) || b == '?' || b == '`' || b == '{' || b == '}';
    case EncodeSet::userinfo:
      // The range '[' to '^' covers [, \, ] and ^.
      return in_set(b, EncodeSet::path) || b == '/' || b == ':' || b == ';' || b == '=' ||
             b == '@' || (b >= '[' && b <= '^') || b == '|';
  }
  return true;
}

}  // namespace

void percent_encode(std::string& out, std::string_view bytes, EncodeSet set) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (!in_set(b, set)) {
      out.push_back(ch);
      continue;
    }
    out.push_back('%');
    // High nibble first, so 0xE9 becomes "%E9" and a space becomes "%20".
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0xF]);
  }
}

void percent_encode(std::string& out, char32_t c, EncodeSet set) {
  std::string bytes;
  text::append_utf8(bytes, c);
  percent_encode(out, bytes, set);
}

}  // namespace https::url_text
