// The UTF-8 decoders with replacement, on any bytes: the shell's and the
// HTTPS client's give the same text, always valid UTF-8, and leave valid
// text unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "lib/workspace/utf8.hpp"
#include "platform/https/utf8.hpp"
#include "platform/shell/utf8_lossy.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);
  const std::string shell_text = shell::utf8_lossy(bytes);
  const std::string client_text = https::decode_utf8_lossy(bytes);
  fuzz::check(shell_text == client_text, "the two decoders replace differently");
  fuzz::check(workspace::is_valid_utf8(shell_text), "the decoded text is not UTF-8");
  if (workspace::is_valid_utf8(bytes))
    fuzz::check(shell_text == bytes, "valid text was changed");
  else
    fuzz::check(shell_text.find("\xEF\xBF\xBD") != std::string::npos,
                "invalid text came back without a replacement character");
  // Each replacement stands for at least one input byte.
  fuzz::check(shell_text.size() <= 3 * bytes.size(), "the text grew beyond three bytes per byte");
  return 0;
}
