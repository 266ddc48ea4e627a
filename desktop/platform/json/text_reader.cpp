// A cursor over JSON text: tokens, strings, numbers, skipping, and errors with their position.
#include "platform/json/text_reader.hpp"

#include "platform/json/found.hpp"
#include "platform/json/messages.hpp"
#include "platform/json/scan.hpp"
#include "platform/text/hex_value.hpp"
#include "platform/text/utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace json {
namespace {

// Takes int so that the -1 end marker from peek() is never a digit.
bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// Where the parts of a number text lie, as found by the grammar scan.
struct NumberText {
  // Index of the number's first byte, the minus sign included.
  std::size_t start = 0;
  bool negative = false;
  bool is_double = false;  // fraction, exponent, or too many digits
  // The integer part while it fits in 64 bits. It stops growing once is_double is set by overflow.
  std::uint64_t significand = 0;
  // Decimal exponent of the first significant digit, for telling overflow
  // from underflow when the conversion is out of range.
  long long magnitude = 0;
  // All digits as one integer while it stays exact as a double, and the
  // power of ten it is to be scaled by.
  bool small = true;
  std::uint64_t digits = 0;
  long long scale = 0;
};

// 2^53: every integer up to here is exact as a double, which the fast path in read_number relies
// on.
constexpr std::uint64_t exact_limit = std::uint64_t{1} << 53;

}  // namespace

std::string TextReader::error_at(std::string_view message, std::size_t index) const {
  index = std::min(index, text_.size());
  const std::string_view before = text_.substr(0, index);
  const std::size_t last_newline = before.rfind('\n');
  const std::size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  std::string out(message);
  out += " at line ";
  out += std::to_string(line);
  out += " column ";
  out += std::to_string(index - line_start);
  return out;
}

std::string TextReader::error_here(std::string_view message) const {
  return error_at(message, index_);
}

// Counts the peeked byte as read, so the column lands just after the offending token.
std::string TextReader::error_peek(std::string_view message) const {
  return error_at(message, index_ + 1);
}

std::expected<std::uint16_t, std::string> TextReader::read_hex4() {
  // With fewer than four bytes left, the cursor goes to the end and the error is reported there.
  if (text_.size() - index_ < 4) {
    index_ = text_.size();
    return std::unexpected(error_here(messages::eof_string));
  }
  unsigned value = 0;
  bool valid = true;
  // All four bytes are consumed even when one is not hex, so the invalid-escape error points after
  // the whole group. max() keeps the running value defined meanwhile.
  for (int k = 0; k < 4; ++k) {
    const int digit = text::hex_value(text_[index_ + k]);
    valid = valid && digit >= 0;
    value = value * 16 + static_cast<unsigned>(std::max(digit, 0));
  }
  index_ += 4;
  if (!valid)
    return std::unexpected(error_here(messages::invalid_escape));
  return static_cast<std::uint16_t>(value);
}

std::expected<void, std::string> TextReader::read_escape(std::string& out) {
  if (at_end())
    return std::unexpected(error_here(messages::eof_string));
  const char c = text_[index_++];
  if (c != 'u') {
    // The letter and its byte share an index, e.g. 'n' is at 5 in both, giving a line feed. Any
    // other letter is an invalid escape.
    constexpr std::string_view letters = "\"\\/bfnrt";
    constexpr std::string_view bytes = "\"\\/\b\f\n\r\t";
    const std::size_t which = letters.find(c);
    if (which == std::string_view::npos)
      return std::unexpected(error_here(messages::invalid_escape));
    out += bytes[which];
    return {};
  }
  auto first = read_hex4();
  if (!first)
    return std::unexpected(std::move(first).error());
  const std::uint16_t n1 = *first;
  // A first unit in DC00–DFFF, which could only close a pair, is rejected.
  if (n1 >= 0xDC00 && n1 <= 0xDFFF)
    return std::unexpected(error_here(messages::lone_leading_surrogate));
  // Anything outside D800–DBFF is a whole code point below 0x10000 and is encoded directly.
  if (n1 < 0xD800 || n1 > 0xDBFF) {
    text::append_utf8(out, n1);
    return {};
  }
  for (const char expected : {'\\', 'u'}) {
    if (at_end())
      return std::unexpected(error_here(messages::eof_string));
    if (text_[index_++] != expected)
      return std::unexpected(error_here(messages::unexpected_end_of_hex_escape));
  }
  auto second = read_hex4();
  if (!second)
    return std::unexpected(std::move(second).error());
  const std::uint16_t n2 = *second;
  if (n2 < 0xDC00 || n2 > 0xDFFF)
    return std::unexpected(error_here(messages::lone_leading_surrogate));
  // Combines the pair, e.g. D83D DE00: (0x3D << 10) | 0x200 = 0xF600, plus 0x10000 gives 0x1F600.
  text::append_utf8(out, ((static_cast<char32_t>(n1 - 0xD800) << 10) | (n2 - 0xDC00u)) + 0x10000u);
  return {};
}

// Called just after the opening quote. With no escapes the result is a view into the input with no
// copy. Once an escape is met, the plain run so far and every later run are copied into scratch,
// and the view refers to scratch, valid until it changes.
std::expected<std::string_view, std::string> TextReader::read_string(std::string& scratch) {
  const char* data = text_.data();
  const std::size_t n = text_.size();
  std::size_t run_start = index_;
  bool decoded = false;
  for (;;) {
    // The scan stops at a quote, a backslash, a control byte or any byte from 0x80, so UTF-8 is
    // checked below.
    index_ = scan::plain_run_end<true>(data, index_, n);
    if (index_ == n)
      return std::unexpected(error_here(messages::eof_string));
    const unsigned char c = static_cast<unsigned char>(data[index_]);
    if (c == '"') {
      const std::string_view run(data + run_start, index_ - run_start);
      ++index_;
      if (!decoded)
        return run;
      // The last plain run still has to be added to the decoded text.
      scratch.append(run);
      return std::string_view(scratch);
    }
    if (c == '\\') {
      if (!decoded) {
        scratch.clear();
        decoded = true;
      }
      scratch.append(data + run_start, index_ - run_start);
      ++index_;
      auto escape = read_escape(scratch);
      if (!escape)
        return std::unexpected(std::move(escape).error());
      run_start = index_;
      continue;
    }
    if (c >= 0x80) {
      // A valid multi-byte sequence stays part of the current run and is copied only if decoding
      // is already under way.
      const std::size_t length = text::utf8_sequence_length(text_, index_);
      if (length == 0) {
        // The cursor moves past the bad byte so the column points after it.
        ++index_;
        return std::unexpected(error_here(messages::invalid_code_point));
      }
      index_ += length;
      continue;
    }
    // Only a control byte below 0x20 is left, which JSON strings may not hold raw.
    ++index_;
    return std::unexpected(error_here(messages::control_character));
  }
}

// Scratch is local, so the decoded text is dropped and only the syntax check and cursor movement
// remain.
std::expected<void, std::string> TextReader::skip_string() {
  std::string scratch;
  auto text = read_string(scratch);
  if (!text)
    return std::unexpected(std::move(text).error());
  return {};
}

// The pretty layout puts a line feed and a run of spaces before most
// tokens; the spaces are passed eight at a time.
int TextReader::skip_white_space() {
  const char* data = text_.data();
  const std::size_t n = text_.size();
  while (index_ < n) {
    const unsigned char c = static_cast<unsigned char>(data[index_]);
    if (c == ' ') {
      // Runs of eight spaces are compared as one 64-bit word, and the rest is taken byte by byte.
      while (index_ + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, data + index_, 8);
        if (word != 0x2020202020202020ULL)
          break;
        index_ += 8;
      }
      while (index_ < n && data[index_] == ' ') ++index_;
      continue;
    }
    // The token byte is returned without being consumed, and -1 means the text ended.
    if (c != '\n' && c != '\t' && c != '\r')
      return c;
    ++index_;
  }
  return -1;
}

std::string TextReader::separator_error(int c, char close) const {
  // At the end of the text the message names the open container, e.g. EOF while parsing a list.
  if (c < 0)
    return error_peek(close == ']' ? messages::eof_list : messages::eof_object);
  return error_peek(close == ']' ? messages::expected_list_comma_or_end
                                 : messages::expected_object_comma_or_end);
}

std::string TextReader::after_comma_error(int c, char close) const {
  // After a comma, the closing bracket is a trailing comma, and any other byte gets the
  // key-must-be-string message.
  if (c == close)
    return error_peek(messages::trailing_comma);
  if (c < 0)
    return error_peek(messages::eof_value);
  return error_peek(messages::key_must_be_string);
}

std::expected<void, std::string> TextReader::expect_colon_slow() {
  const int c = peek_token();
  if (c == ':') {
    eat();
    return {};
  }
  // With no byte left the object is unfinished. For any other byte the colon is reported missing.
  return std::unexpected(error_peek(c < 0 ? messages::eof_object : messages::expected_colon));
}

// Matches the rest of a literal byte by byte. Each byte is consumed before the comparison, so a
// mismatch points just after it.
std::expected<void, std::string> TextReader::read_ident(std::string_view rest) {
  for (const char expected : rest) {
    if (at_end())
      return std::unexpected(error_here(messages::eof_value));
    if (text_[index_++] != expected)
      return std::unexpected(error_here(messages::expected_ident));
  }
  return {};
}

namespace {

// The number grammar, shared by reading and skipping. Leaves `index` after
// the number and fills `number`; the error text is built by the caller's
// reader so that it carries the position.
enum class NumberFault { None, EofValue, EofValuePeek, InvalidHere, InvalidPeek };

// No leading '+' and no leading zeros: after '0' a digit is invalid, so "01" fails pointing at the
// '1'.
NumberFault scan_number(std::string_view text, std::size_t& index, NumberText& number) {
  const auto peek = [&]() -> int {
    return index < text.size() ? static_cast<unsigned char>(text[index]) : -1;
  };
  number.start = index;
  if (peek() == '-') {
    number.negative = true;
    ++index;
  }
  // A lone '-' at the end of the text is an EOF error, not an invalid number.
  if (index >= text.size())
    return NumberFault::EofValue;
  const int first = static_cast<unsigned char>(text[index++]);
  long long int_digits = 0;  // significant digits before the point
  long long leading_fraction_zeros = 0;
  bool seen_significant = false;
  if (first == '0') {
    if (is_digit(peek()))
      return NumberFault::InvalidPeek;
  } else if (first >= '1' && first <= '9') {
    number.significand = static_cast<std::uint64_t>(first - '0');
    int_digits = 1;
    seen_significant = true;
    while (is_digit(peek())) {
      const auto digit = static_cast<std::uint64_t>(peek() - '0');
      constexpr std::uint64_t max_tenth = std::numeric_limits<std::uint64_t>::max() / 10;
      // The largest uint64 is 18446744073709551615, so ...615 still fits while ...616 turns the
      // number into a double. Later digits only count toward int_digits.
      if (!number.is_double &&
          (number.significand > max_tenth || (number.significand == max_tenth && digit > 5))) {
        number.is_double = true;
        number.small = false;
      }
      if (!number.is_double)
        number.significand = number.significand * 10 + digit;
      ++int_digits;
      ++index;
    }
  } else {
    return NumberFault::InvalidHere;
  }
  if (peek() == '.') {
    ++index;
    number.is_double = true;
    if (!is_digit(peek()))
      return index >= text.size() ? NumberFault::EofValuePeek : NumberFault::InvalidPeek;
    number.digits = number.significand;
    // The fast path is allowed only when the integer part is itself exact as a double.
    number.small = number.small && number.significand <= exact_limit;
    while (is_digit(peek())) {
      const int digit = peek() - '0';
      // Zeros before the first nonzero digit fix the magnitude of a number below one, e.g. "0.005"
      // has two.
      if (!seen_significant) {
        if (digit == 0)
          ++leading_fraction_zeros;
        else
          seen_significant = true;
      }
      // The guard keeps digits * 10 + 9 at or below 2^53. Once a digit does not fit, small is
      // cleared and from_chars handles the number.
      if (number.small && number.digits <= (exact_limit - 9) / 10) {
        number.digits = number.digits * 10 + static_cast<std::uint64_t>(digit);
        --number.scale;
      } else {
        number.small = false;
      }
      ++index;
    }
  } else {
    number.digits = number.significand;
    number.small = number.small && number.significand <= exact_limit;
  }
  long long exponent = 0;
  if (peek() == 'e' || peek() == 'E') {
    ++index;
    number.is_double = true;
    bool negative_exponent = false;
    if (peek() == '+' || peek() == '-') {
      negative_exponent = peek() == '-';
      ++index;
    }
    if (index >= text.size())
      return NumberFault::EofValue;
    // An exponent needs at least one digit after its optional sign.
    if (!is_digit(static_cast<unsigned char>(text[index++])))
      return NumberFault::InvalidHere;
    exponent = text[index - 1] - '0';
    while (is_digit(peek())) {
      // Growth stops past 10^9, so the exponent cannot overflow. Further digits are still
      // consumed, and such a value ends out of range in from_chars.
      if (exponent < 1'000'000'000)
        exponent = exponent * 10 + (peek() - '0');
      ++index;
    }
    if (negative_exponent)
      exponent = -exponent;
  }
  // scale is the exponent minus the number of fraction digits kept, e.g. "12.5e1" gives digits 125
  // and scale 0.
  number.scale += exponent;
  // The exponent of the leading digit: "123e2" gives 4 and "0.005" gives -3.
  number.magnitude =
      int_digits > 0 ? int_digits - 1 + exponent : -(leading_fraction_zeros + 1) + exponent;
  return NumberFault::None;
}

// The Here and Peek variants choose whether the column is at the cursor or one byte past it.
std::string number_error(const TextReader& in, NumberFault fault) {
  switch (fault) {
    case NumberFault::EofValue:
      return in.error_here(messages::eof_value);
    case NumberFault::EofValuePeek:
      return in.error_peek(messages::eof_value);
    case NumberFault::InvalidHere:
      return in.error_here(messages::invalid_number);
    default:
      return in.error_peek(messages::invalid_number);
  }
}

}  // namespace

std::expected<void, std::string> TextReader::skip_number() {
  NumberText number;
  const NumberFault fault = scan_number(text_, index_, number);
  if (fault != NumberFault::None)
    return std::unexpected(number_error(*this, fault));
  return {};
}

std::expected<Number, std::string> TextReader::read_number() {
  NumberText text;
  const std::size_t start = index_;
  const NumberFault fault = scan_number(text_, index_, text);
  if (fault != NumberFault::None)
    return std::unexpected(number_error(*this, fault));
  Number number;
  // With no fraction, no exponent and no overflow, a non-negative number becomes UInt.
  if (!text.is_double) {
    if (!text.negative) {
      number.kind = Number::Kind::UInt;
      number.uint_value = text.significand;
      return number;
    }
    constexpr std::uint64_t int_min_magnitude = std::uint64_t{1} << 63;
    // Negative magnitudes up to 2^63 fit in int64. The unsigned negation wraps, so
    // 9223372036854775808 becomes the int64 minimum.
    if (text.significand != 0 && text.significand <= int_min_magnitude) {
      number.kind = Number::Kind::Int;
      number.int_value = static_cast<std::int64_t>(0 - text.significand);
      return number;
    }
    // "-0" becomes the double -0.0, since no integer kind holds a negative zero. A larger negative
    // magnitude falls through to the double path.
    if (text.significand == 0) {
      number.kind = Number::Kind::Double;
      number.double_value = -0.0;
      return number;
    }
  }
  number.kind = Number::Kind::Double;
  // Both factors are exact doubles, so one multiplication or division gives
  // the correctly rounded value; other numbers go through from_chars.
  static constexpr double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  // Fast path, e.g. "1.5" gives digits 15 and scale -1, so 15 / 10 = 1.5.
  if (text.small && text.scale >= -22 && text.scale <= 22) {
    const double digits = static_cast<double>(text.digits);
    double value = text.scale < 0 ? digits / powers[-text.scale] : digits * powers[text.scale];
    number.double_value = text.negative ? -value : value;
    return number;
  }
  double value = 0.0;
  // from_chars reads the whole original text of the number, sign and exponent included, and
  // scan_number has already checked its grammar.
  const auto [end, ec] = std::from_chars(text_.data() + start, text_.data() + index_, value);
  (void)end;
  if (ec == std::errc::result_out_of_range) {
    // A nonnegative magnitude means the value is too large and is an error. A negative one is
    // underflow, and becomes zero with the number's sign, e.g. "1e-400" gives 0.0.
    if (text.magnitude >= 0)
      return std::unexpected(error_here(messages::number_out_of_range));
    value = text.negative ? -0.0 : 0.0;
  } else if (ec != std::errc()) {
    return std::unexpected(error_here(messages::invalid_number));
  }
  number.double_value = value;
  return number;
}

std::expected<void, std::string> TextReader::skip_value() {
  // The open brackets are kept in a string instead of recursion, so nesting costs no stack frames
  // here.
  std::string open;  // the enclosing brackets, innermost last
  bool first = false;
  for (;;) {
    const int c = peek_token();
    std::expected<void, std::string> step;
    if (c == '[' || c == '{') {
      eat();
      open.push_back(static_cast<char>(c));
      // Right after an opening bracket no comma is expected before the first value.
      first = true;
    } else if (c == 'n' || c == 't' || c == 'f') {
      eat();
      step = read_ident(c == 'n' ? "ull" : c == 't' ? "rue" : "alse");
    } else if (c == '"') {
      eat();
      step = skip_string();
    } else if (c == '-' || is_digit(c)) {
      step = skip_number();
    } else {
      return std::unexpected(error_peek(c < 0 ? messages::eof_value : messages::expected_value));
    }
    if (!step)
      return step;
    // Close finished brackets until one asks for a further value.
    for (;;) {
      if (open.empty())
        return {};
      if (open.back() == '[') {
        auto more = next_element(first);
        if (!more)
          return std::unexpected(std::move(more).error());
        if (*more)
          break;
      } else {
        auto key = next_key(first);
        if (!key)
          return std::unexpected(std::move(key).error());
        if (*key) {
          auto colon = expect_colon();
          if (!colon)
            return colon;
          break;
        }
      }
      eat();
      open.pop_back();
      // The closed container was itself a value of its parent, so the parent's next value must
      // follow a comma.
      first = false;
    }
  }
}

// Describes the next value for an invalid-type message. Scalars are consumed, but a bracket is
// only peeked, so the caller can still skip or read that container.
std::expected<std::string, std::string> TextReader::describe_next() {
  const int c = peek_token();
  switch (c) {
    case 'n': {
      eat();
      auto ident = read_ident("ull");
      if (!ident)
        return std::unexpected(std::move(ident).error());
      return std::string("null");
    }
    case 't':
    case 'f': {
      eat();
      auto ident = read_ident(c == 't' ? "rue" : "alse");
      if (!ident)
        return std::unexpected(std::move(ident).error());
      return std::string(c == 't' ? "boolean `true`" : "boolean `false`");
    }
    case '"': {
      eat();
      std::string scratch;
      auto text = read_string(scratch);
      if (!text)
        return std::unexpected(std::move(text).error());
      return describe_string(*text);
    }
    case '[':
      // The bracket is not eaten.
      return std::string("sequence");
    case '{':
      return std::string("map");
    default:
      break;
  }
  if (c == '-' || is_digit(c)) {
    auto number = read_number();
    if (!number)
      return std::unexpected(std::move(number).error());
    switch (number->kind) {
      case Number::Kind::UInt:
        return describe_integer(number->uint_value);
      case Number::Kind::Int:
        return describe_integer(number->int_value);
      case Number::Kind::Double:
        return describe_float(number->double_value);
    }
  }
  return std::unexpected(error_peek(c < 0 ? messages::eof_value : messages::expected_value));
}

}  // namespace json
