// The public root authorities the client trusts, built into the program.
#pragma once

#include <string_view>

namespace https {

// The PEM text of the root set taken at build time (Debian's Mozilla bundle).
[[nodiscard]] std::string_view builtin_roots_pem();

}  // namespace https
