// Reading JSON text into a Value, with the syntax messages and positions users see.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace json {

// Deepest nesting of arrays and objects that parse() accepts; one level more
// fails with "recursion limit exceeded".
inline constexpr int max_depth = 128;

// Reads exactly one JSON value with only white space (space, tab, line feed,
// carriage return) around it. A repeated key keeps the later member.
// On failure: the message followed by " at line L column C" (line from 1,
// column = bytes of that line read so far), e.g.
// "EOF while parsing a value at line 1 column 0".
[[nodiscard]] std::expected<Value, std::string> parse(std::string_view text);

}  // namespace json
