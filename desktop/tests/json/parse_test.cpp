// json::parse: values, numbers, and the syntax messages with their positions.
#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "support/damaged_text.hpp"

namespace {

using json::Array;
using json::Object;
using json::Value;

// Parses the text and records a failure carrying the error message if parsing was refused. It then
// returns a null Value, so the caller's comparison fails instead of dereferencing an empty result.
Value parsed(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text << ": " << value.error();
  return value ? *value : Value();
}

// White space around the value is skipped, including CR LF and tab. The expected object lists "a"
// before "b" while the text has them the other way round.
TEST(Parse, BuildsWholeValues) {
  EXPECT_EQ(parsed(" {\"b\": [true, false, null], \"a\": {\"\": \"x\"}}\r\n\t"),
            Value(Object{{"a", Object{{"", "x"}}}, {"b", Array{true, false, nullptr}}}));
  EXPECT_EQ(parsed("[]"), Value(Array{}));
  EXPECT_EQ(parsed("{}"), Value(Object{}));
  EXPECT_EQ(parsed("\"\""), Value(""));
}

// When a key repeats, the later value wins: "nom" ends as "B", and the object holds two members,
// not three.
TEST(Parse, RepeatedKeyKeepsTheLaterMember) {
  EXPECT_EQ(parsed(R"({"nom":"A","id":"1","nom":"B"})"), Value(Object{{"id", "1"}, {"nom", "B"}}));
}

// Members iterate in byte order of their keys, not in input order. Uppercase "B" sorts before
// lowercase, "a" comes before "ab", and the multi-byte "é" (lead byte 0xC3) comes after every
// ASCII key.
TEST(Parse, ObjectMembersComeInByteOrder) {
  const Value value = parsed(R"({"é":1,"z":2,"ab":3,"a":4,"B":5})");
  std::string keys;
  for (const auto& [key, member] : *value.as_object()) keys += key + ",";
  EXPECT_EQ(keys, "B,a,ab,z,é,");
}

TEST(Parse, DecodesEscapesAndKeepsUtf8) {
  EXPECT_EQ(parsed(R"("a\"b\\c\/d\b\f\n\r\t\u00e9\u20AC\ud83d\ude00")"),
            Value("a\"b\\c/d\b\f\n\r\t\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
  EXPECT_EQ(parsed("\"é€\x7F\""), Value("é€\x7F"));
  EXPECT_EQ(parsed(R"("\u0000")"), Value(std::string(1, '\0')));
}

// One expected number: only the field matching kind is compared, and the others stay zero.
struct NumberCase {
  const char* text;
  json::Kind kind;
  std::uint64_t uint_value;
  std::int64_t int_value;
  double double_value;
};

// A number without a point or exponent is UInt while it fits in 64 unsigned bits. A negative one
// is Int down to the int64 minimum. One step beyond either bound falls back to Double. Any point
// or exponent gives Double, and underflow such as 1e-400 rounds to zero instead of failing.
TEST(Parse, NumbersTakeExactlyOneKind) {
  using json::Kind;
  const NumberCase cases[] = {
      {"0", Kind::UInt, 0, 0, 0},
      {"42", Kind::UInt, 42, 0, 0},
      {"18446744073709551615", Kind::UInt, 18446744073709551615ULL, 0, 0},
      {"18446744073709551616", Kind::Double, 0, 0, 18446744073709551616.0},
      {"-1", Kind::Int, 0, -1, 0},
      {"-9223372036854775808", Kind::Int, 0, std::numeric_limits<std::int64_t>::min(), 0},
      {"-9223372036854775809", Kind::Double, 0, 0, -9223372036854775809.0},
      {"3.0", Kind::Double, 0, 0, 3.0},
      {"1e2", Kind::Double, 0, 0, 100.0},
      {"1E+2", Kind::Double, 0, 0, 100.0},
      {"-2.5e-3", Kind::Double, 0, 0, -0.0025},
      {"0.1", Kind::Double, 0, 0, 0.1},
      {"1e-400", Kind::Double, 0, 0, 0.0},
      {"1.7976931348623157e308", Kind::Double, 0, 0, 1.7976931348623157e308},
      {"4.9406564584124654e-324", Kind::Double, 0, 0, 4.9406564584124654e-324},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    const Value value = parsed(c.text);
    // ASSERT ends this case on a kind mismatch, because the accessor for the expected kind may
    // then hold nothing to dereference.
    ASSERT_EQ(value.kind(), c.kind);
    if (c.kind == Kind::UInt) {
      EXPECT_EQ(*value.as_uint(), c.uint_value);
    } else if (c.kind == Kind::Int) {
      EXPECT_EQ(*value.as_int(), c.int_value);
    } else {
      EXPECT_EQ(*value.as_double(), c.double_value);
    }
  }
}

// A minus sign on zero, or on a value that underflows to zero, yields a Double with the sign bit
// set rather than an integer. Comparing with 0.0 cannot tell -0.0 apart, hence the signbit check.
TEST(Parse, MinusZeroIsTheNegativeZeroDouble) {
  for (const char* text : {"-0", "-0.0", "-0e5", "-1e-400"}) {
    const Value value = parsed(text);
    ASSERT_TRUE(value.as_double()) << text;
    EXPECT_EQ(*value.as_double(), 0.0) << text;
    EXPECT_TRUE(std::signbit(*value.as_double())) << text;
  }
}

// Short decimals take a quicker road than from_chars; both must give the same bits.
TEST(Parse, DecimalTextsReadAsFromCharsReadsThem) {
  // The fixed seed makes the 200000 texts the same on every run, so a failing text can be
  // reproduced.
  std::mt19937_64 random(42);
  const auto digits = [&](int count) {
    std::string out;
    for (int k = 0; k < count; ++k) out += static_cast<char>('0' + random() % 10);
    return out;
  };
  for (int round = 0; round < 200000; ++round) {
    std::string text = random() % 2 ? "-" : "";
    std::string integer = digits(1 + static_cast<int>(random() % 18));
    // A leading zero is refused as an invalid number, so a multi-digit integer part starts with 1
    // instead.
    if (integer.size() > 1 && integer[0] == '0')
      integer[0] = '1';
    text += integer;
    if (random() % 4 != 0)
      text += "." + digits(1 + static_cast<int>(random() % 18));
    if (random() % 3 == 0)
      text += (random() % 2 ? "e-" : "E+") + std::to_string(random() % 30);
    // Plain integers get ".0" so that every text parses as a Double and can be compared with
    // from_chars.
    if (text.find_first_of(".eE") == std::string::npos)
      text += ".0";
    double expected = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    auto value = json::parse(text);
    ASSERT_TRUE(value && value->as_double()) << text;
    // Comparing bit patterns rather than doubles also tells -0.0 from 0.0.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(*value->as_double()),
              std::bit_cast<std::uint64_t>(expected))
        << text;
  }
}

// Damaged texts: parse() gives a value or a positioned message, never a
// crash, and a value it gives survives writing and reading again.
TEST(Parse, DamagedTextsFailCleanlyOrRoundTrip) {
  // The original holds every kind of value, escapes, a surrogate pair, the largest UInt and the
  // smallest Int, so edits can land in each part of the grammar.
  const std::string original =
      R"({"a":[1,-2,3.5e-7,true,false,null,{"b":"x\n\u00e9\ud83d\ude00"}],"c":{},"d":[[[]]],)"
      R"("e":18446744073709551615,"f":-9223372036854775808,"g":"\"\\\/"})";
  // The byte set mixes structure characters, digits, the letters of the literal words, and a few
  // control, invalid or multi-byte bytes. Damaged texts therefore reach the error paths as well as
  // still-valid variants.
  test_support::expect_damage_fails_cleanly_or_round_trips(
      original,
      {.seed = 9,
       .rounds = 50000,
       .most_edits = 3,
       .longest_erase = 4,
       .bytes = "{}[],:\"\\ \n0123456789-+.eEtrufalsnu\x01\x7f\xc3\xa9\xff"},
      [](const std::string& text) { return json::parse(text); },
      [](const json::Value& value) { return json::write_compact(value); });
}

// One refused text with the exact message it must produce. The name becomes the suffix of the test
// name.
struct SyntaxCase {
  const char* name;
  std::string text;
  const char* error;
};

class SyntaxError : public testing::TestWithParam<SyntaxCase> {};

TEST_P(SyntaxError, GivesTheMessageAndPosition) {
  auto value = json::parse(GetParam().text);
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error(), GetParam().error);
}

// Lines and columns are 1-based and count bytes up to the byte where the reader stopped; for
// example, "[1 2]" reports column 4, at the "2". At end of input the column is the length of the
// last line. An empty text therefore gives column 0, and a text ending in a newline gives column 0
// of the next line.
const SyntaxCase syntax_cases[] = {
    {"Empty", "", "EOF while parsing a value at line 1 column 0"},
    {"OnlySpaces", "   ", "EOF while parsing a value at line 1 column 3"},
    {"OpenList", "[", "EOF while parsing a list at line 1 column 1"},
    {"ListAfterElement", "[1", "EOF while parsing a list at line 1 column 2"},
    {"ListAfterComma", "[1,", "EOF while parsing a value at line 1 column 3"},
    {"OpenObject", "{", "EOF while parsing an object at line 1 column 1"},
    {"ObjectAfterKey", "{\"a\"", "EOF while parsing an object at line 1 column 4"},
    {"ObjectAfterValue", "{\"a\":1", "EOF while parsing an object at line 1 column 6"},
    {"ObjectAfterComma", "{\"a\":1,\n", "EOF while parsing a value at line 2 column 0"},
    {"OpenString", "\"abc", "EOF while parsing a string at line 1 column 4"},
    {"StringInEscape", "\"ab\\", "EOF while parsing a string at line 1 column 4"},
    {"ShortHexEscape", "\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
    {"MissingColon", "{\"a\" 1}", "expected `:` at line 1 column 6"},
    {"ListMissingComma", "[1 2]", "expected `,` or `]` at line 1 column 4"},
    {"ObjectMissingComma", "{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
    {"ShortIdent", "nul", "EOF while parsing a value at line 1 column 3"},
    {"WrongIdent", "tru e", "expected ident at line 1 column 4"},
    {"NoValue", "[,]", "expected value at line 1 column 2"},
    {"BareWord", "x", "expected value at line 1 column 1"},
    {"ValueOnThirdLine", "[\n  1,\n  x]", "expected value at line 3 column 3"},
    {"BadEscape", "\"\\x\"", "invalid escape at line 1 column 3"},
    {"BadHexDigit", "\"\\u12G4\"", "invalid escape at line 1 column 7"},
    {"LeadingZero", "01", "invalid number at line 1 column 2"},
    {"MinusAlone", "-", "EOF while parsing a value at line 1 column 1"},
    {"MinusLetter", "-a", "invalid number at line 1 column 2"},
    {"PointAtEnd", "1.", "EOF while parsing a value at line 1 column 2"},
    {"PointNoDigit", "1.e5", "invalid number at line 1 column 3"},
    {"ExponentAtEnd", "1e", "EOF while parsing a value at line 1 column 2"},
    {"ExponentNoDigit", "1e+x", "invalid number at line 1 column 4"},
    {"TooLarge", "1e400", "number out of range at line 1 column 5"},
    {"TooLargeNegative", "[-1.5e309]", "number out of range at line 1 column 9"},
    {"TooManyDigits", std::string(400, '9'), "number out of range at line 1 column 400"},
    {"InvalidUtf8", "\"\xFF\"", "invalid unicode code point at line 1 column 2"},
    {"EncodedSurrogate", "\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 2"},
    {"ControlCharacter", "\"a\x01\"",
     "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
    {"KeyNotString", "{1:2}", "key must be a string at line 1 column 2"},
    {"TrailingSurrogate", "\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
    {"SurrogateThenLetter", "\"\\uD800\\u0041\"",
     "lone leading surrogate in hex escape at line 1 column 13"},
    {"SurrogateThenText", "\"\\uD800x\"", "unexpected end of hex escape at line 1 column 8"},
    {"SurrogateThenEscape", "\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
    {"ListTrailingComma", "[1,]", "trailing comma at line 1 column 4"},
    {"ObjectTrailingComma", "{\"a\":1,}", "trailing comma at line 1 column 8"},
    {"TrailingValue", "[1] x", "trailing characters at line 1 column 5"},
    {"TrailingOnNextLine", "null\n\n  0", "trailing characters at line 3 column 3"},
    {"FormFeedIsNoWhiteSpace", "\f1", "expected value at line 1 column 1"},
};

// The name field labels each instantiated case, so a failure names the case instead of an index.
INSTANTIATE_TEST_SUITE_P(Texts, SyntaxError, testing::ValuesIn(syntax_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// 128 nested arrays parse, and the 129th opening bracket fails at its own column. Each "{\"a\":"
// is five bytes, so the 129th object opens at column 5*128+1 = 641.
TEST(ParseDepth, AcceptsTheLimitAndRefusesOneLevelMore) {
  const auto nested = [](std::size_t depth, char open, const char* inner, char close) {
    std::string text(depth, open);
    text += inner;
    text += std::string(depth, close);
    return text;
  };
  EXPECT_TRUE(json::parse(nested(128, '[', "", ']')).has_value());
  auto too_deep = json::parse(nested(129, '[', "", ']'));
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error(), "recursion limit exceeded at line 1 column 129");

  std::string objects;
  for (int k = 0; k < 129; ++k) objects += "{\"a\":";
  auto objects_too_deep = json::parse(objects);
  ASSERT_FALSE(objects_too_deep.has_value());
  EXPECT_EQ(objects_too_deep.error(), "recursion limit exceeded at line 1 column 641");
}

// A 100000-deep text fails at the same column 129 as a text only one level too deep.
TEST(ParseDepth, HugeNestingFailsTheSameWayWithoutCrashing) {
  auto value = json::parse(std::string(100000, '['));
  ASSERT_FALSE(value.has_value());
  EXPECT_EQ(value.error(), "recursion limit exceeded at line 1 column 129");
}

}  // namespace
