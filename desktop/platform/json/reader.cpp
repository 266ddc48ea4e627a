// Reading JSON text into a Value.
#include "platform/json/reader.hpp"

#include "platform/json/messages.hpp"
#include "platform/json/text_reader.hpp"

#include <utility>

namespace json {
namespace {

// A recursive-descent parser over one TextReader. depth_ counts the arrays and objects open at the
// moment, and each nested value costs one frame of read_value plus read_array or read_object.
class Parser {
 public:
  explicit Parser(std::string_view text) : in_(text) {}

  std::expected<Value, std::string> document() {
    auto value = read_value();
    if (!value)
      return value;
    // peek_token gives a negative value at the end of the text, so anything left after the value
    // other than white space is reported as trailing characters.
    if (in_.peek_token() >= 0)
      return std::unexpected(in_.error_peek(messages::trailing_characters));
    return value;
  }

 private:
  std::expected<Value, std::string> read_value() {
    // The token is looked at but not consumed. Each branch calls eat() itself, and errors made
    // with error_peek point just past this byte.
    const int c = in_.peek_token();
    switch (c) {
      case 'n':
        // The first letter decides the literal, and literal() matches only the remaining letters,
        // e.g. "ull" after 'n'.
        return literal("ull", Value(nullptr));
      case 't':
        return literal("rue", Value(true));
      case 'f':
        return literal("alse", Value(false));
      case '"': {
        in_.eat();
        auto text = in_.read_string();
        if (!text)
          return std::unexpected(std::move(text).error());
        // The string read is copied into the Value, because the view may refer to the input or to
        // the reader's buffer.
        return Value(std::string(*text));
      }
      case '[':
        return read_array();
      case '{':
        return read_object();
      default:
        break;
    }
    if (c == '-' || (c >= '0' && c <= '9')) {
      auto number = in_.read_number();
      if (!number)
        return std::unexpected(std::move(number).error());
      switch (number->kind) {
        case Number::Kind::UInt:
          return Value(number->uint_value);
        case Number::Kind::Int:
          return Value(number->int_value);
        case Number::Kind::Double:
          return Value(number->double_value);
      }
    }
    // With no byte left the message is the EOF one. For any other byte, such as 'x' or '}', it is
    // "expected value".
    return std::unexpected(in_.error_peek(c < 0 ? messages::eof_value : messages::expected_value));
  }

  std::expected<Value, std::string> literal(std::string_view rest, Value value) {
    in_.eat();
    auto ident = in_.read_ident(rest);
    if (!ident)
      return std::unexpected(std::move(ident).error());
    return value;
  }

  // Checked before the bracket is taken, so that no input, however deep,
  // costs more than max_depth frames.
  bool enter() {
    // With max_depth 128, 128 nested arrays parse and the 129th opening bracket fails before it is
    // consumed.
    if (depth_ >= max_depth)
      return false;
    ++depth_;
    in_.eat();
    return true;
  }

  std::expected<Value, std::string> read_array() {
    if (!enter())
      return std::unexpected(in_.error_peek(messages::recursion_limit));
    Array array;
    bool first = true;
    for (;;) {
      // next_element, told whether this is the first element, reports whether another element
      // follows. On false, the closing bracket is left for the eat() after the loop.
      auto more = in_.next_element(first);
      if (!more)
        return std::unexpected(std::move(more).error());
      if (!*more)
        break;
      auto element = read_value();
      if (!element)
        return element;
      array.push_back(std::move(*element));
    }
    in_.eat();
    // The depth is restored only on success. On any error the whole parse is abandoned, so the
    // counter no longer matters.
    --depth_;
    return std::expected<Value, std::string>(std::in_place, std::move(array));
  }

  std::expected<Value, std::string> read_object() {
    if (!enter())
      return std::unexpected(in_.error_peek(messages::recursion_limit));
    Object object;
    bool first = true;
    for (;;) {
      auto key_text = in_.next_key(first);
      if (!key_text)
        return std::unexpected(std::move(key_text).error());
      if (!*key_text)
        break;
      // The key is copied into its own string before the colon and member are read, so it no
      // longer depends on the view next_key returned.
      std::string key(**key_text);
      auto colon = in_.expect_colon();
      if (!colon)
        return std::unexpected(std::move(colon).error());
      auto member = read_value();
      if (!member)
        return member;
      // A repeated key keeps the later member.
      object.insert_or_assign(std::move(key), std::move(*member));
    }
    in_.eat();
    --depth_;
    return std::expected<Value, std::string>(std::in_place, std::move(object));
  }

  TextReader in_;
  int depth_ = 0;
};

}  // namespace

// A fresh Parser for each call, so depth and position never carry over between documents.
std::expected<Value, std::string> parse(std::string_view text) {
  return Parser(text).document();
}

}  // namespace json
