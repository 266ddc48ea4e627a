/*
 * Copies the escaped text byte by byte, replacing each "%" and the two hex digits after it with
 * the byte high*16+low, so "%2F" becomes "/"; any other byte, a cut or non-hex escape included, is
 * copied as is.
 */
#include "platform/text/percent_decode.hpp"

#include "platform/text/hex_value.hpp"

namespace text {

std::string percent_decode(std::string_view escaped) {
  std::string out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '%' && i + 2 < escaped.size()) {
      const int high = hex_value(escaped[i + 1]);
      const int low = hex_value(escaped[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(escaped[i]);
  }
  return out;
}

}  // namespace text
