// How values are named in "invalid type" messages.
#include "platform/json/found.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(DescribeFound, NamesEveryKind) {
  const struct {
    json::Value value;
    const char* text;
  } cases[] = {
      {nullptr, "null"},
      {true, "boolean `true`"},
      {false, "boolean `false`"},
      {0, "integer `0`"},
      {-5, "integer `-5`"},
      {std::numeric_limits<std::uint64_t>::max(), "integer `18446744073709551615`"},
      {std::numeric_limits<std::int64_t>::min(), "integer `-9223372036854775808`"},
      {3.0, "floating point `3.0`"},
      {-0.0, "floating point `-0.0`"},
      {1e16, "floating point `1e+16`"},
      {2.5e-7, "floating point `2.5e-7`"},
      {"", "string \"\""},
      {"a\"b\\c", "string \"a\\\"b\\\\c\""},
      {"t\tr\rn\n", "string \"t\\tr\\rn\\n\""},
      {std::string("z\0z", 3), "string \"z\\0z\""},
      {"\x1b\x01\x7f", "string \"\\u{1b}\\u{1}\\u{7f}\""},
      {"\xC2\x85", "string \"\\u{85}\""},
      {"é€😀 /'", "string \"é€😀 /'\""},
      {json::Array{}, "sequence"},
      {json::Object{}, "map"},
  };
  // The loop does not stop at the first mismatch, so every failing row is reported.
  for (const auto& c : cases) EXPECT_EQ(json::describe_found(c.value), c.text);
}

}  // namespace
