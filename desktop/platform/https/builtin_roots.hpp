// The public root authorities the client trusts, built into the program.
#pragma once

#include <string_view>

namespace https {

// The PEM certificates taken at build time from the public authorities that
// Debian's ca-certificates package ships, one file each, in file name order.
[[nodiscard]] std::string_view builtin_roots_pem();

}  // namespace https
