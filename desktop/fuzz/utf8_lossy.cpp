// The UTF-8 decoder with replacement, on any bytes: always valid UTF-8 out,
// valid text left unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "lib/workspace/utf8.hpp"
#include "platform/text/utf8.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);
  const std::string decoded = text::decode_utf8_lossy(bytes);
  fuzz::check(workspace::is_valid_utf8(decoded), "the decoded text is not UTF-8");
  if (workspace::is_valid_utf8(bytes))
    fuzz::check(decoded == bytes, "valid text was changed");
  else
    fuzz::check(decoded.find("\xEF\xBF\xBD") != std::string::npos,
                "invalid text came back without a replacement character");
  // Each replacement stands for at least one input byte.
  fuzz::check(decoded.size() <= 3 * bytes.size(), "the text grew beyond three bytes per byte");
  return 0;
}
