// How a value is named in "invalid type: {found}, expected …" messages.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace json {

// null | boolean `true` | integer `-3` | floating point `3.0` |
// string "a\"b" | sequence | map
[[nodiscard]] std::string describe_found(const Value& value);

// The same descriptions for a string, a float or an integer met while reading text.
[[nodiscard]] std::string describe_string(std::string_view text);
[[nodiscard]] std::string describe_float(double value);
[[nodiscard]] std::string describe_integer(std::uint64_t value);
[[nodiscard]] std::string describe_integer(std::int64_t value);

}  // namespace json
