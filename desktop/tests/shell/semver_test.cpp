// Version texts and label patterns of the context.
#include <gtest/gtest.h>

#include "platform/shell/context.hpp"

namespace {

// Each expected SemVer lists major, minor, patch, pre-release and build in that order.
// "1.0.0-rc-1+001" shows that a hyphen inside the pre-release is kept and that a build part may
// start with zero.
TEST(ParseSemver, ReadsTheParts) {
  const std::pair<const char*, shell::SemVer> cases[] = {
      {"0.1.0", {0, 1, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.0.0-alpha.1", {1, 0, 0, "alpha.1", ""}},
      {"1.0.0+build.5", {1, 0, 0, "", "build.5"}},
      {"1.0.0-rc-1+001", {1, 0, 0, "rc-1", "001"}},
  };
  for (const auto& [text, version] : cases) EXPECT_EQ(shell::parse_semver(text), version) << text;
}

TEST(ParseSemver, RefusesMalformedTexts) {
  for (const char* text :
       {"", "0.1", "0.1.0.0", "01.1.0", "0.1.x", "0.1.0-", "0.1.0+", "0.1.0-a..b", " 0.1.0",
        "0.1.0 ", "-1.0.0", "99999999999999999999.0.0"}) {
    // Every refusal has the same shape, with the text quoted between backticks. This holds whether
    // the fault is a missing or extra part, a leading zero, an empty identifier, surrounding
    // spaces or a number too large.
    EXPECT_EQ(shell::parse_semver(text),
              std::unexpected("invalid version `" + std::string(text) + "`"))
        << text;
  }
}

// A plain label matches only the same text, case included; an empty pattern or one containing a
// space fails to compile.
TEST(LabelPattern, CompilesPlainLabelsAndMatchesThemExactly) {
  auto main = shell::compile_label_pattern("main");
  ASSERT_TRUE(main.has_value());
  EXPECT_TRUE(main->matches("main"));
  EXPECT_FALSE(main->matches("Main"));
  EXPECT_FALSE(main->matches("main2"));
  EXPECT_FALSE(main->matches(""));
  EXPECT_FALSE(shell::compile_label_pattern("").has_value());
  EXPECT_FALSE(shell::compile_label_pattern("ma in").has_value());
}

}  // namespace
