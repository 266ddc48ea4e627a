// A cursor over JSON text: tokens, strings, numbers, skipping, and errors with their position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace json {

// A number as read from text: a non-negative integer (UInt), a negative
// integer (Int), or a double for anything with a fraction or an exponent,
// "-0" and integers beyond the 64-bit ranges.
struct Number {
  enum class Kind { UInt, Int, Double };
  Kind kind = Kind::UInt;
  std::uint64_t uint_value = 0;
  std::int64_t int_value = 0;
  double double_value = 0.0;
};

// Reads JSON text token by token without building a tree, so that records can
// be read straight from it. Every error text it gives already ends with
// " at line L column C".
class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  // Skips white space; the next byte (not consumed), or -1 at the end.
  int peek_token() {
    if (index_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[index_]);
      if (c > ' ')
        return c;
      // The one space after a key's colon.
      if (c == ' ' && index_ + 1 < text_.size() &&
          static_cast<unsigned char>(text_[index_ + 1]) > ' ')
        return static_cast<unsigned char>(text_[++index_]);
    }
    return skip_white_space();
  }
  void eat() { ++index_; }
  std::size_t index() const { return index_; }
  std::string_view text() const { return text_; }
  // Back to a position this reader has been at.
  void rewind(std::size_t index) { index_ = index; }
  bool at_end() const { return index_ >= text_.size(); }

  // After the opening quote: reads up to and including the closing quote.
  // The text is a view into the input when it holds no escape, else it is
  // decoded into `scratch` (which is cleared first).
  [[nodiscard]] std::expected<std::string_view, std::string> read_string(std::string& scratch);
  // The same with the reader's own scratch text; the view lasts until the next call.
  [[nodiscard]] std::expected<std::string_view, std::string> read_string() {
    return read_string(scratch_);
  }

  // Inside an array: true when one more element follows (its comma taken),
  // false at the closing ']' (not taken). `first`: no element read yet.
  [[nodiscard]] std::expected<bool, std::string> next_element(bool& first) {
    int c = peek_token();
    if (c == ']')
      return false;
    if (!first) {
      if (c != ',')
        return std::unexpected(separator_error(c, ']'));
      eat();
      c = peek_token();
      if (c == ']' || c < 0)
        return std::unexpected(after_comma_error(c, ']'));
    } else if (c < 0) {
      return std::unexpected(separator_error(c, ']'));
    }
    first = false;
    return true;
  }

  // Inside an object: true when one more member follows (its comma and the
  // key's opening quote taken), false at the closing '}' (not taken).
  [[nodiscard]] std::expected<bool, std::string> next_member(bool& first) {
    int c = peek_token();
    if (c == '}')
      return false;
    if (!first) {
      if (c != ',')
        return std::unexpected(separator_error(c, '}'));
      eat();
      c = peek_token();
      if (c != '"')
        return std::unexpected(after_comma_error(c, '}'));
    } else if (c != '"') {
      return std::unexpected(c < 0 ? separator_error(c, '}') : after_comma_error(c, '}'));
    }
    first = false;
    eat();
    return true;
  }

  // The same, with the key read: nullopt at the closing '}'. The view lasts
  // until the next read.
  [[nodiscard]] std::expected<std::optional<std::string_view>, std::string> next_key(bool& first) {
    auto more = next_member(first);
    if (!more)
      return std::unexpected(std::move(more).error());
    if (!*more)
      return std::nullopt;
    auto key = read_string();
    if (!key)
      return std::unexpected(std::move(key).error());
    return *key;
  }

  // After a key's opening quote: takes the key when its text is exactly
  // `name` and its closing quote (`name` holds no quote, backslash or
  // control). Otherwise takes nothing and the key must be read.
  bool take_key(std::string_view name) {
    const std::size_t end = index_ + name.size();
    if (end >= text_.size() || text_[end] != '"' || !same_bytes(text_.data() + index_, name))
      return false;
    index_ = end + 1;
    return true;
  }

  // Between members: takes ',' + `white` + the quoted `name` + ':' when the
  // text holds exactly these bytes, so that a file in our own layout costs
  // one comparison per member. Otherwise takes nothing.
  bool take_member(std::string_view white, std::string_view name) {
    const std::size_t need = white.size() + name.size() + 4;
    if (text_.size() - index_ < need)
      return false;
    const char* p = text_.data() + index_;
    if (p[0] != ',' || !same_bytes(p + 1, white))
      return false;
    p += 1 + white.size();
    if (p[0] != '"' || p[name.size() + 1] != '"' || p[name.size() + 2] != ':' ||
        !same_bytes(p + 1, name))
      return false;
    index_ += need;
    return true;
  }

  // The ':' between a key and its value.
  [[nodiscard]] std::expected<void, std::string> expect_colon() {
    if (index_ < text_.size() && text_[index_] == ':') {
      eat();
      return {};
    }
    return expect_colon_slow();
  }

  // At '-' or a digit.
  [[nodiscard]] std::expected<Number, std::string> read_number();

  // At a digit: takes a plain number of at most 15 digits, an integer part
  // and an optional fraction (no sign, no exponent), when nothing after it
  // would continue it; otherwise takes nothing. Such a number is exact as
  // a double and so is its scaling, which makes the value correctly rounded.
  // `fraction` is the count of digits after the point, -1 when there is no point.
  bool take_small_number(std::uint64_t& digits, int& fraction) {
    const char* p = text_.data();
    const std::size_t n = text_.size();
    std::size_t i = index_;
    std::uint64_t value = 0;
    while (i < n && i - index_ <= 15 && is_digit_byte(p[i]))
      value = value * 10 + static_cast<std::uint64_t>(p[i++] - '0');
    std::size_t count = i - index_;
    if (count == 0 || (count > 1 && p[index_] == '0'))
      return false;
    int after_point = -1;
    if (i < n && p[i] == '.') {
      const std::size_t first = ++i;
      while (i < n && count <= 15 && is_digit_byte(p[i])) {
        value = value * 10 + static_cast<std::uint64_t>(p[i++] - '0');
        ++count;
      }
      after_point = static_cast<int>(i - first);
      if (after_point == 0)
        return false;
    }
    if (count > 15 || (i < n && (is_digit_byte(p[i]) || p[i] == 'e' || p[i] == 'E' || p[i] == '.')))
      return false;
    index_ = i;
    digits = value;
    fraction = after_point;
    return true;
  }

  // After the first letter of null, true or false: the remaining letters.
  [[nodiscard]] std::expected<void, std::string> read_ident(std::string_view rest);

  // Passes over one well-formed value of any depth without recursion.
  [[nodiscard]] std::expected<void, std::string> skip_value();

  // For a value of the wrong kind at the next token: reads it and gives its
  // description ("null", "integer `3`", "sequence", ...); a syntax error in
  // it comes back as the error. Arrays and objects are not consumed.
  [[nodiscard]] std::expected<std::string, std::string> describe_next();

  // The message with the position of the bytes read so far.
  [[nodiscard]] std::string error_here(std::string_view message) const;
  // The message with the position just past the next byte (the one peeked at).
  [[nodiscard]] std::string error_peek(std::string_view message) const;

 private:
  static bool is_digit_byte(char c) { return c >= '0' && c <= '9'; }
  // Short comparisons, eight bytes at a time, without a library call.
  static bool same_bytes(const char* p, std::string_view expected) {
    std::size_t k = 0;
    for (; k + 8 <= expected.size(); k += 8) {
      std::uint64_t a;
      std::uint64_t b;
      std::memcpy(&a, p + k, 8);
      std::memcpy(&b, expected.data() + k, 8);
      if (a != b)
        return false;
    }
    for (; k < expected.size(); ++k)
      if (p[k] != expected[k])
        return false;
    return true;
  }

  [[nodiscard]] std::string error_at(std::string_view message, std::size_t index) const;
  int skip_white_space();
  // What stands where a ',' or the closing bracket was due.
  [[nodiscard]] std::string separator_error(int c, char close) const;
  // What stands after a ',' where a further element or key was due.
  [[nodiscard]] std::string after_comma_error(int c, char close) const;
  [[nodiscard]] std::expected<void, std::string> expect_colon_slow();
  [[nodiscard]] std::expected<void, std::string> read_escape(std::string& out);
  [[nodiscard]] std::expected<std::uint16_t, std::string> read_hex4();
  [[nodiscard]] std::expected<void, std::string> skip_string();
  [[nodiscard]] std::expected<void, std::string> skip_number();

  std::string_view text_;
  std::size_t index_ = 0;
  std::string scratch_;
};

}  // namespace json
