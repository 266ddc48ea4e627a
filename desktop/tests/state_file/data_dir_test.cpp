/*
 * Checks that the data directory follows APPDATA and HOME as they stand at each call. As the table
 * shows, an APPDATA that is valid UTF-8 gets Lumerand/Desktop appended; an empty one still counts,
 * which leaves a relative path. Otherwise a HOME that is valid UTF-8 gets .lumerand-desktop
 * appended; failing both, the current directory does.
 */
#include <gtest/gtest.h>

#include "lib/workspace/data_dir.hpp"
#include "state_file/data_dir_fixture.hpp"

namespace {

using state_test::EnvVar;

struct EnvCase {
  const char* name;
  const char* appdata;  // nullptr: unset
  const char* home;     // nullptr: unset
  const char* expected;
};

// Rows whose APPDATA is not valid UTF-8 fall through to HOME. A trailing separator never gives a
// doubled slash.
const EnvCase env_cases[] = {
    {"AppdataWinsOverHome", "/srv/app", "/home/ana", "/srv/app/Lumerand/Desktop"},
    {"AppdataTrailingSeparator", "/srv/app/", "/home/ana", "/srv/app/Lumerand/Desktop"},
    {"AppdataNonAscii", "/srv/données", nullptr, "/srv/données/Lumerand/Desktop"},
    {"AppdataEmptyIsRelative", "", "/home/ana", "Lumerand/Desktop"},
    {"AppdataInvalidByte", "/srv/\xff", "/home/ana", "/home/ana/.lumerand-desktop"},
    {"AppdataOverlong", "/srv/\xc0\xaf", "/home/ana", "/home/ana/.lumerand-desktop"},
    {"AppdataSurrogate", "/srv/\xed\xa0\x80", "/home/ana", "/home/ana/.lumerand-desktop"},
    {"AppdataCutCharacter", "/srv/\xc3", "/home/ana", "/home/ana/.lumerand-desktop"},
    {"HomeOnly", nullptr, "/home/ana", "/home/ana/.lumerand-desktop"},
    {"HomeTrailingSeparator", nullptr, "/home/ana/", "/home/ana/.lumerand-desktop"},
    {"NeitherSet", nullptr, nullptr, "./.lumerand-desktop"},
    {"HomeInvalid", nullptr, "/home/\xfe", "./.lumerand-desktop"},
    {"BothInvalid", "\xff", "\xff", "./.lumerand-desktop"},
};

class ResolveDataDir : public testing::TestWithParam<EnvCase> {};

TEST_P(ResolveDataDir, FollowsTheEnvironmentOfTheMoment) {
  // A first call under stale values proves the result is not kept from an earlier call. Both
  // EnvVar objects put the variables back when the test ends.
  EnvVar appdata("APPDATA", "/stale");
  EnvVar home("HOME", "/stale-home");
  ASSERT_EQ(workspace::resolve_data_dir().string(), "/stale/Lumerand/Desktop");
  appdata.set(GetParam().appdata);
  home.set(GetParam().home);
  EXPECT_EQ(workspace::resolve_data_dir().string(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Environment, ResolveDataDir, testing::ValuesIn(env_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
