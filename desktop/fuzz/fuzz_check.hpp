// What the fuzz harnesses share: a failed property aborts with its description.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

// libFuzzer takes an abort as a crash and keeps the input that caused it.
[[noreturn]] inline void fail(std::string_view what, std::string_view detail = {}) {
  std::fprintf(stderr, "property failed: %.*s\n", static_cast<int>(what.size()), what.data());
  if (!detail.empty())
    std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void check(bool holds, std::string_view what, std::string_view detail = {}) {
  if (!holds)
    fail(what, detail);
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A message of the state-file reader ends with the place where it stopped.
inline bool ends_with_position(std::string_view message) {
  const auto at = message.rfind(" at line ");
  if (at == std::string_view::npos)
    return false;
  std::string_view rest = message.substr(at + 9);
  const auto column = rest.find(" column ");
  if (column == std::string_view::npos || column == 0)
    return false;
  const auto digits = [](std::string_view s) {
    if (s.empty())
      return false;
    for (char c : s)
      if (c < '0' || c > '9')
        return false;
    return true;
  };
  return digits(rest.substr(0, column)) && digits(rest.substr(column + 8));
}

}  // namespace fuzz
