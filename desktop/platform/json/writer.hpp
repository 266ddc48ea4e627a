// Writing JSON text: the compact form, strings, floats and the found-value descriptions.
#pragma once

#include <string>
#include <string_view>

#include "platform/json/value.hpp"

namespace json {

// No white space between tokens; object members in key order.
[[nodiscard]] std::string write_compact(const Value& value);
void write_compact(const Value& value, std::string& out);

// Appends the string between double quotes. Escaped: '"' '\\' and
// \b \t \n \f \r; other bytes below 0x20 as \u00xx (lower-case hex).
// Nothing else: '/', U+007F and non-ASCII go out as their UTF-8 bytes.
void write_string(std::string_view text, std::string& out);

// Appends the shortest text that reads back as the same double: plain
// decimal with at least one digit after the point when
// 0.00001 <= |x| < 1e16 (and for zero: "0.0", "-0.0"), else the exponent
// form "1e+16", "2.5e-7". NaN and infinities are written as null.
void write_float(double value, std::string& out);

// The pretty layout of the state file: every member and element on its own
// line, two spaces per level, "key": value, "[]" for an empty array, no
// line break after the last closing bracket. Records are written through
// this so that their members keep declaration order.
class PrettyWriter {
 public:
  explicit PrettyWriter(std::string& out) : out_(out) {}

  void begin_object();
  void end_object();
  void begin_array();
  void end_array();
  // Starts one member of the current object: line break, indentation, key.
  void key(std::string_view name);
  // Values: as a member value after key(), or as an array element.
  void value_string(std::string_view text);
  void value_float(double value);
  void value_uint(std::uint64_t value);
  void value_int(std::int64_t value);
  void value_bool(bool value);
  // Any in-memory value, objects in key order.
  void value(const Value& value);

 private:
  void before_value();
  std::string& out_;
  int depth_ = 0;
  bool first_ = true;       // no member or element written yet at this level
  bool after_key_ = false;  // a key was just written; the value follows it
};

}  // namespace json
