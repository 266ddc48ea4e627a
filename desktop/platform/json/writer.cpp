// Writing JSON text: the compact form, strings, floats and the pretty layout.
#include "platform/json/writer.hpp"

#include "platform/json/scan.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace json {
namespace {

void append_escape(unsigned char c, std::string& out) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  constexpr char hex[] = "0123456789abcdef";
  const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
  out.append(escape, sizeof escape);
}

template <class Integer>
void append_integer(Integer value, std::string& out) {
  // 24 bytes hold the 20 digits of the largest 64-bit unsigned value or a sign plus 19 digits, so
  // to_chars has room and the result pointer marks the end of the text.
  std::array<char, 24> buffer;
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), result.ptr);
}

}  // namespace

void write_string(std::string_view text, std::string& out) {
  out += '"';
  const char* data = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    // The run from i to end is copied as it is; when end stops before n, the byte at end is
    // escaped and the scan resumes just past it.
    const std::size_t end = scan::plain_run_end<false>(data, i, n);
    out.append(data + i, end - i);
    if (end == n)
      break;
    append_escape(static_cast<unsigned char>(data[end]), out);
    i = end + 1;
  }
  out += '"';
}

void write_float(double value, std::string& out) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Shortest round-trip digits in scientific form, e.g. "-1.2345e+02", then laid out.
  std::array<char, 32> buffer;
  // 32 bytes hold a sign, up to 17 significant digits, the point and an exponent of at most three
  // digits.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::scientific);
  const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
  std::size_t pos = 0;
  // The sign is written at once and skipped, so only the digits and the exponent are left to lay
  // out.
  if (text[0] == '-') {
    out += '-';
    pos = 1;
  }
  const std::size_t e = text.find('e');
  std::array<char, 20> digits;
  std::size_t count = 0;
  // Gathers the significant digits without the point, e.g. "-1.2345e+02" gives "12345" with count
  // 5.
  for (std::size_t k = pos; k < e; ++k)
    if (text[k] != '.')
      digits[count++] = text[k];
  // After 'e': a sign, then at least two digits ("e+16", "e-06").
  int exponent = 0;
  // The number starts two bytes past 'e', after its sign; the sign is applied on the next line.
  std::from_chars(text.data() + e + 2, text.data() + text.size(), exponent);
  if (text[e + 1] == '-')
    exponent = -exponent;
  const std::string_view all(digits.data(), count);
  // From 1e-5 up to just below 1e16 the number is written as plain decimal, as promised in
  // writer.hpp.
  if (exponent >= -5 && exponent <= 15) {
    if (exponent >= 0) {
      const auto integer_digits = static_cast<std::size_t>(exponent) + 1;
      // The digits fill no more than the integer part, so zeros pad it and ".0" follows: 100.0
      // comes as "1e+02", giving "1" + "00" + ".0"; zero comes as "0e+00", giving "0.0".
      if (count <= integer_digits) {
        out.append(all);
        out.append(integer_digits - count, '0');
        out += ".0";
      } else {
        // For example 123.45 has digits "12345" and exponent 2: the first three digits, then '.',
        // then "45".
        out.append(all.substr(0, integer_digits));
        out += '.';
        out.append(all.substr(integer_digits));
      }
    } else {
      // Negative exponent: -exponent - 1 zeros come after "0.", so 2.5e-04 gives "0." + "000" +
      // "25".
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out.append(all);
    }
    return;
  }
  // Exponent form: one leading digit, the rest after a point only when there are more, so 1e16
  // gives "1e+16".
  out += all[0];
  if (count > 1) {
    out += '.';
    out.append(all.substr(1));
  }
  out += 'e';
  out += exponent < 0 ? '-' : '+';
  append_integer(std::abs(exponent), out);
}

// Recursion goes one level per nested array or object; object members come out in the Object's
// ascending key order.
void write_compact(const Value& value, std::string& out) {
  switch (value.kind()) {
    case Kind::Null:
      out += "null";
      return;
    case Kind::Bool:
      out += *value.as_bool() ? "true" : "false";
      return;
    case Kind::UInt:
      append_integer(*value.as_uint(), out);
      return;
    case Kind::Int:
      append_integer(*value.as_int(), out);
      return;
    case Kind::Double:
      write_float(*value.as_double(), out);
      return;
    case Kind::String:
      write_string(*value.as_string(), out);
      return;
    case Kind::Array: {
      out += '[';
      bool first = true;
      for (const Value& element : *value.as_array()) {
        if (!first)
          out += ',';
        first = false;
        write_compact(element, out);
      }
      out += ']';
      return;
    }
    case Kind::Object: {
      out += '{';
      bool first = true;
      for (const auto& [key, member] : *value.as_object()) {
        if (!first)
          out += ',';
        first = false;
        write_string(key, out);
        out += ':';
        write_compact(member, out);
      }
      out += '}';
      return;
    }
  }
}

std::string write_compact(const Value& value) {
  std::string out;
  write_compact(value, out);
  return out;
}

// After key() the value goes on the same line after ": ". At depth 0 it is the top-level value and
// needs nothing. Otherwise it is an array element on its own line.
void PrettyWriter::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (depth_ == 0)
    return;
  if (!first_)
    out_ += ',';
  out_ += '\n';
  out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
  // A single flag serves every level: begin_* sets it for the new level, and end_* clears it,
  // because the enclosing level now holds at least the container just closed.
  first_ = false;
}

void PrettyWriter::begin_object() {
  before_value();
  out_ += '{';
  ++depth_;
  first_ = true;
}

void PrettyWriter::begin_array() {
  before_value();
  out_ += '[';
  ++depth_;
  first_ = true;
}

void PrettyWriter::end_object() {
  --depth_;
  // first_ still true means nothing was written inside, so the brackets stay together as "{}" or
  // "[]".
  if (!first_) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
  }
  out_ += '}';
  first_ = false;
}

void PrettyWriter::end_array() {
  --depth_;
  if (!first_) {
    out_ += '\n';
    out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
  }
  out_ += ']';
  first_ = false;
}

void PrettyWriter::key(std::string_view name) {
  if (!first_)
    out_ += ',';
  out_ += '\n';
  out_.append(static_cast<std::size_t>(depth_) * 2, ' ');
  write_string(name, out_);
  out_ += ": ";
  first_ = false;
  // Tells before_value() not to start a new line for the value that follows.
  after_key_ = true;
}

void PrettyWriter::value_string(std::string_view text) {
  before_value();
  write_string(text, out_);
}

void PrettyWriter::value_float(double value) {
  before_value();
  write_float(value, out_);
}

void PrettyWriter::value_uint(std::uint64_t value) {
  before_value();
  append_integer(value, out_);
}

void PrettyWriter::value_int(std::int64_t value) {
  before_value();
  append_integer(value, out_);
}

void PrettyWriter::value_bool(bool value) {
  before_value();
  out_ += value ? "true" : "false";
}

void PrettyWriter::value(const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      // Null has no value_* method, so the prefix is written here directly.
      before_value();
      out_ += "null";
      return;
    case Kind::Bool:
      value_bool(*value.as_bool());
      return;
    case Kind::UInt:
      value_uint(*value.as_uint());
      return;
    case Kind::Int:
      value_int(*value.as_int());
      return;
    case Kind::Double:
      value_float(*value.as_double());
      return;
    case Kind::String:
      value_string(*value.as_string());
      return;
    case Kind::Array:
      begin_array();
      for (const Value& element : *value.as_array()) this->value(element);
      end_array();
      return;
    case Kind::Object:
      begin_object();
      for (const auto& [name, member] : *value.as_object()) {
        key(name);
        this->value(member);
      }
      end_object();
      return;
  }
}

}  // namespace json
