// Turning arbitrary bytes into valid UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// Each maximal invalid subsequence becomes U+FFFD; valid text is unchanged.
std::string utf8_lossy(std::string_view bytes);

}  // namespace shell
