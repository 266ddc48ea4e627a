// The UTF-8 decoder with replacement, on any bytes, against a reference built
// on a strict decoder of its own (bit arithmetic, not the decoder's byte
// ranges): the same text (one U+FFFD per maximal invalid subpart), always
// valid UTF-8, valid text unchanged; and each code point the strict decoder
// gives writes back to its own bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "platform/text/utf8.hpp"

namespace {

// The length of the well-formed sequence at text[i] (a byte from 0x80), or 0:
// the code point is rebuilt from its bits and then checked for overlong forms,
// surrogates and values above U+10FFFF.
std::size_t strict_length(std::string_view text, std::size_t i) {
  const auto b = [&](std::size_t k) -> std::uint32_t {
    return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u;
  };
  const auto cont = [&](std::size_t k) { return (b(k) & 0xC0) == 0x80; };
  const std::uint32_t b0 = b(i);
  if (b0 >= 0xC2 && b0 <= 0xDF && cont(i + 1))
    return 2;
  if (b0 >= 0xE0 && b0 <= 0xEF && cont(i + 1) && cont(i + 2)) {
    const std::uint32_t cp = ((b0 & 0x0F) << 12) | ((b(i + 1) & 0x3F) << 6) | (b(i + 2) & 0x3F);
    return cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4 && cont(i + 1) && cont(i + 2) && cont(i + 3)) {
    const std::uint32_t cp = ((b0 & 0x07) << 18) | ((b(i + 1) & 0x3F) << 12) |
                             ((b(i + 2) & 0x3F) << 6) | (b(i + 3) & 0x3F);
    return cp >= 0x10000 && cp <= 0x10FFFF ? 4 : 0;
  }
  return 0;
}

// Whether some continuation bytes complete `prefix` into one well-formed
// sequence; a few representative bytes cover every boundary of the ranges.
bool starts_a_sequence(std::string prefix) {
  constexpr unsigned char samples[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF};
  if (strict_length(prefix, 0) == prefix.size())
    return true;
  if (prefix.size() >= 4)
    return false;
  for (unsigned char sample : samples)
    if (starts_a_sequence(prefix + static_cast<char>(sample)))
      return true;
  return false;
}

std::string reference(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out += bytes[i++];
      continue;
    }
    if (const std::size_t length = strict_length(bytes, i)) {
      out.append(bytes.substr(i, length));
      i += length;
      continue;
    }
    std::size_t subpart = 1;
    while (subpart < 3 && i + subpart < bytes.size() &&
           starts_a_sequence(std::string(bytes.substr(i, subpart + 1))))
      ++subpart;
    out += "\xEF\xBF\xBD";
    i += subpart;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);
  const std::string decoded = text::decode_utf8_lossy(bytes);
  const std::string expected = reference(bytes);
  fuzz::check(decoded == expected, "not one replacement per maximal invalid subpart");
  fuzz::check(text::is_valid_utf8(decoded), "the decoded text is not UTF-8");
  fuzz::check(text::is_valid_utf8(bytes) == (expected == bytes), "the validity check disagrees");
  if (text::is_valid_utf8(bytes))
    fuzz::check(decoded == bytes, "valid text was changed");
  // Each well-formed sequence's code point writes back to the same bytes.
  for (std::size_t i = 0; i < bytes.size();) {
    char32_t cp = 0;
    const std::size_t length = text::decode_utf8(bytes, i, cp);
    if (length == 0) {
      ++i;
      continue;
    }
    std::string again;
    text::append_utf8(again, cp);
    fuzz::check(again == bytes.substr(i, length), "a code point does not write back");
    i += length;
  }
  return 0;
}
