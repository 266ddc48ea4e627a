// Decoding percent-escapes in URL paths.
#pragma once

#include "platform/text/percent_decode.hpp"

namespace shell {

// "%XX" (two hex digits, either case) becomes that byte; a "%" without two hex
// digits after it stays as it is. The result may not be valid UTF-8.
using text::percent_decode;

}  // namespace shell
