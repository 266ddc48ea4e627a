// How a value is named in "invalid type: {found}, expected …" messages.
#pragma once

#include <string>

#include "platform/json/value.hpp"

namespace json {

// null | boolean `true` | integer `-3` | floating point `3.0` |
// string "a\"b" | sequence | map
[[nodiscard]] std::string describe_found(const Value& value);

// The same descriptions for a string or a float met while reading text.
[[nodiscard]] std::string describe_string(std::string_view text);
[[nodiscard]] std::string describe_float(double value);

}  // namespace json
