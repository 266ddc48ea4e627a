// The writer: float texts, string escapes, the compact form and the pretty layout.
#include "platform/json/writer.hpp"
#include "platform/json/reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace {

using json::Array;
using json::Object;
using json::Value;

// Returns the text write_float appends to an empty buffer.
std::string float_text(double value) {
  std::string out;
  json::write_float(value, out);
  return out;
}

// Doubles print with the fewest digits that read back exactly. Values with magnitude from 1e-5 up
// to below 1e16 print in plain decimal with at least one fractional digit. Other values use an
// exponent with no padding, marked "+" when positive and "-" when negative. NaN and both
// infinities print as null.
TEST(WriteFloat, LaysOutShortestDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {45.0, "45.0"},
      {250000.0, "250000.0"},
      {0.1, "0.1"},
      {1234.56, "1234.56"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-1.5, "-1.5"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e+16"},
      {1.5e16, "1.5e+16"},
      {-1.5e16, "-1.5e+16"},
      {1e21, "1e+21"},
      {1e-6, "1e-6"},
      {2.5e-7, "2.5e-7"},
      {0.000009999999999999999, "9.999999999999999e-6"},
      {123456789012345680.0, "1.2345678901234568e+17"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.value;
}

// Random bit patterns cover every exponent and digit count; each text must
// read back to the same bits, both with from_chars and through parse().
TEST(WriteFloat, EveryFiniteDoubleReadsBackToTheSameBits) {
  // Random 64-bit patterns read as doubles spread over all exponents, subnormals included. NaN and
  // infinity patterns are skipped because they print as null.
  std::mt19937_64 random(20240611);
  int checked = 0;
  while (checked < 2'000'000) {
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value))
      continue;
    ++checked;
    const std::string text = float_text(value);
    double back = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), back);
    // from_chars must consume the whole text; a partial read would compare a value from only part
    // of it.
    ASSERT_TRUE(result.ec == std::errc() && result.ptr == text.data() + text.size()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(value)) << text;
    // One value in sixteen, 125000 in all, is also read back through parse.
    if (checked % 16 == 0) {
      auto parsed = json::parse(text);
      ASSERT_TRUE(parsed && parsed->as_double()) << text;
      ASSERT_EQ(std::bit_cast<std::uint64_t>(*parsed->as_double()),
                std::bit_cast<std::uint64_t>(value))
          << text;
    }
  }
}

// Returns the quoted, escaped form that write_string appends to an empty buffer.
std::string string_text(std::string_view text) {
  std::string out;
  json::write_string(text, out);
  return out;
}

TEST(WriteString, EscapesOnlyQuoteBackslashAndControls) {
  EXPECT_EQ(string_text("a\"b\\c\b\f\n\r\t\x01\x1f/\x7f"
                        "é€"),
            "\"a\\\"b\\\\c\\b\\f\\n\\r\\t\\u0001\\u001f/\x7f"
            "é€\"");
  EXPECT_EQ(string_text(std::string(1, '\0')), "\"\\u0000\"");
  EXPECT_EQ(string_text(""), "\"\"");
}

// The bulk scan must find a special byte at any offset within a word.
TEST(WriteString, MatchesByteByByteEscapingOnRandomTexts) {
  // Escapes byte by byte under the same rules, giving the expected text for each random input.
  const auto reference = [](std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xF];
          } else {
            out += ch;
          }
      }
    }
    return out + "\"";
  };
  std::mt19937 random(7);
  // The length 14 is one past the 13 listed bytes, so the terminating NUL is in the alphabet too.
  const std::string alphabet = std::string("abc\"\\\n\x01\x1f\x20\x7f\x80\xff/", 14);
  for (int round = 0; round < 20000; ++round) {
    // Texts of 0 to 39 bytes start as all 'x', and each byte is replaced one time in four, so
    // special bytes land at every offset.
    std::string text(random() % 40, 'x');
    for (char& ch : text)
      if (random() % 4 == 0)
        ch = alphabet[random() % alphabet.size()];
    ASSERT_EQ(string_text(text), reference(text));
  }
}

// Texts are built from whole valid characters, a four-byte one among them, so the reader accepts
// each one and must give back the same string.
TEST(WriteString, ValidTextsReadBackThroughParse) {
  std::mt19937 random(11);
  const std::string pieces[] = {"a", "\"", "\\", "\n", "\x01", "\x7f", "é", "€", "😀", "/", " "};
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (unsigned k = random() % 30; k > 0; --k) text += pieces[random() % std::size(pieces)];
    auto back = json::parse(string_text(text));
    ASSERT_TRUE(back.has_value()) << back.error();
    ASSERT_EQ(*back, Value(text));
  }
}

// Members come out in key order whatever the construction order, with no spaces. NaN becomes null,
// 45.0 keeps its ".0", and empty containers print as {} and [].
TEST(WriteCompact, SortedKeysNoWhiteSpace) {
  const Value value = Object{{"b", Array{true, nullptr, -5, 1.5, "x", 45.0, Object{}, Array{}}},
                             {"ab", std::uint64_t{18446744073709551615ULL}},
                             {"a", std::numeric_limits<double>::quiet_NaN()}};
  EXPECT_EQ(json::write_compact(value),
            R"({"a":null,"ab":18446744073709551615,"b":[true,null,-5,1.5,"x",45.0,{},[]]})");
}

// Each member or element goes on its own line, indented two spaces per open level, with ": " after
// keys and a comma on every line but the last. Empty containers stay as {} or [] on one line. A
// Value passed whole is written with sorted keys, and there is no final newline.
TEST(PrettyWriter, OneMemberPerLineTwoSpacesPerLevel) {
  std::string out;
  json::PrettyWriter writer(out);
  writer.begin_object();
  writer.key("sync");
  writer.begin_object();
  writer.key("token");
  writer.value_string("");
  writer.key("n");
  writer.value_uint(3);
  writer.end_object();
  writer.key("empty");
  writer.begin_array();
  writer.end_array();
  writer.key("list");
  writer.begin_array();
  writer.value_int(-2);
  writer.value_bool(true);
  writer.begin_object();
  writer.key("x");
  writer.value_float(1e16);
  writer.end_object();
  writer.value(Value(Object{{"b", Array{}}, {"a", Object{}}}));
  writer.end_array();
  writer.end_object();
  EXPECT_EQ(out,
            "{\n"
            "  \"sync\": {\n"
            "    \"token\": \"\",\n"
            "    \"n\": 3\n"
            "  },\n"
            "  \"empty\": [],\n"
            "  \"list\": [\n"
            "    -2,\n"
            "    true,\n"
            "    {\n"
            "      \"x\": 1e+16\n"
            "    },\n"
            "    {\n"
            "      \"a\": {},\n"
            "      \"b\": []\n"
            "    }\n"
            "  ]\n"
            "}");
}

}  // namespace
