// How a value is named in "invalid type: {found}, expected …" messages.
#include "platform/json/found.hpp"

#include "platform/json/writer.hpp"
#include "platform/text/utf8.hpp"

namespace json {
namespace {

void append_hex_escape(std::uint32_t cp, std::string& out) {
  constexpr char hex[] = "0123456789abcdef";
  out += "\\u{";
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const std::uint32_t digit = (cp >> shift) & 0xF;
    if (digit != 0 || started || shift == 0) {
      out += hex[digit];
      started = true;
    }
  }
  out += '}';
}

}  // namespace

std::string describe_string(std::string_view text) {
  std::string out = "string \"";
  out.reserve(text.size() + 10);
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\t':
          out += "\\t";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\0':
          out += "\\0";
          break;
        default:
          if (c < 0x20 || c == 0x7F)
            append_hex_escape(c, out);
          else
            out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    char32_t cp = 0;
    // Bytes from 0x80 on are decoded as UTF-8. A length of 0 means they do not start a valid
    // sequence, and only that single byte is skipped.
    const std::size_t length = ::text::decode_utf8(text, i, cp);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // a byte that is no UTF-8 shows as U+FFFD
      ++i;
      continue;
    }
    // Code points up to 0x9F are written as hex escapes. Any other code point is copied as its
    // original bytes, so the output stays valid UTF-8.
    if (cp <= 0x9F)  // the C1 control characters
      append_hex_escape(cp, out);
    else
      out.append(text.substr(i, length));
    i += length;
  }
  out += '"';
  return out;
}

std::string describe_float(double value) {
  std::string out = "floating point `";
  write_float(value, out);
  out += '`';
  return out;
}

std::string describe_integer(std::uint64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string describe_integer(std::int64_t value) {
  return "integer `" + std::to_string(value) + "`";
}

std::string describe_found(const Value& value) {
  switch (value.kind()) {
    case Kind::Null:
      return "null";
    case Kind::Bool:
      // Each accessor is dereferenced only in the case for its own kind.
      return *value.as_bool() ? "boolean `true`" : "boolean `false`";
    case Kind::UInt:
      return describe_integer(*value.as_uint());
    case Kind::Int:
      return describe_integer(*value.as_int());
    case Kind::Double:
      return describe_float(*value.as_double());
    case Kind::String:
      return describe_string(*value.as_string());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  // Reached only for a kind value outside the enumerators listed above.
  return "null";
}

}  // namespace json
