// The UTF-8 decoder with replacement, on any bytes, against a reference built
// on the JSON reader's strict decoder: the same text (one U+FFFD per maximal
// invalid subpart), always valid UTF-8, valid text unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "lib/workspace/utf8.hpp"
#include "platform/json/utf8.hpp"
#include "platform/text/utf8.hpp"

namespace {

// Whether some continuation bytes complete `prefix` into one well-formed
// sequence; a few representative bytes cover every boundary of the ranges.
bool starts_a_sequence(std::string prefix) {
  constexpr unsigned char samples[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF};
  std::uint32_t cp = 0;
  if (json::utf8::decode(prefix, 0, cp) == prefix.size())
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
    if (const std::size_t length = json::utf8::sequence_length(bytes, i)) {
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
  fuzz::check(decoded == reference(bytes), "not one replacement per maximal invalid subpart");
  fuzz::check(workspace::is_valid_utf8(decoded), "the decoded text is not UTF-8");
  if (workspace::is_valid_utf8(bytes))
    fuzz::check(decoded == bytes, "valid text was changed");
  return 0;
}
