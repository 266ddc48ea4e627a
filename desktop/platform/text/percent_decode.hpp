// Decoding the percent-escapes of URLs and URL paths.
#pragma once

#include <string>
#include <string_view>

namespace text {

// "%XX" (two hex digits, either case) becomes that byte; a "%" without two hex
// digits after it stays as it is. The result may not be valid UTF-8.
[[nodiscard]] std::string percent_decode(std::string_view escaped);

}  // namespace text
