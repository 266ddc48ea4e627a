// New record ids: version-4 UUIDs in lower-case hyphenated form.
#include "lib/commands/record_id.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

// Version nibble 4, variant bits 10xx, lower-case hex, 8-4-4-4-12.
const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

TEST(NewRecordId, IsALowerCaseVersion4UuidAndNeverRepeats) {
  std::set<std::string> seen;
  std::set<char> variant_digits;
  for (int i = 0; i < 200; ++i) {
    auto id = commands::new_record_id();
    ASSERT_TRUE(id.has_value()) << id.error();
    ASSERT_EQ(id->size(), 36u);
    EXPECT_TRUE(std::regex_match(*id, uuid_v4)) << *id;
    EXPECT_TRUE(seen.insert(*id).second) << "repeated " << *id;
    variant_digits.insert((*id)[19]);
  }
  // The two free bits of the variant digit are random too.
  EXPECT_EQ(variant_digits, (std::set<char>{'8', '9', 'a', 'b'}));
}

}  // namespace
