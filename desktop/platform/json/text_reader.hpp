// A cursor over JSON text: tokens, strings, numbers, skipping, and errors with their position.
#pragma once

#include <cstddef>
#include <cstdint>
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
    while (index_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[index_]);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r')
        return c;
      ++index_;
    }
    return -1;
  }
  void eat() { ++index_; }
  std::size_t index() const { return index_; }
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
  [[nodiscard]] std::expected<bool, std::string> next_element(bool& first);

  // Inside an object: the next member's key (its comma and quotes taken), or
  // nullopt at the closing '}' (not taken). The view lasts until the next read.
  [[nodiscard]] std::expected<std::optional<std::string_view>, std::string> next_key(bool& first);

  // The ':' between a key and its value.
  [[nodiscard]] std::expected<void, std::string> expect_colon();

  // At '-' or a digit.
  [[nodiscard]] std::expected<Number, std::string> read_number();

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
  [[nodiscard]] std::string error_at(std::string_view message, std::size_t index) const;
  [[nodiscard]] std::expected<void, std::string> read_escape(std::string& out);
  [[nodiscard]] std::expected<std::uint16_t, std::string> read_hex4();
  [[nodiscard]] std::expected<void, std::string> skip_string();
  [[nodiscard]] std::expected<void, std::string> skip_number();

  std::string_view text_;
  std::size_t index_ = 0;
  std::string scratch_;
};

}  // namespace json
