// The Secret Service backend against a real gnome-keyring (scripts/with-keyring).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/secrets/libsecret_store.hpp"

namespace {

using Done = std::expected<void, std::string>;
using namespace std::string_literals;

using Read = std::expected<std::optional<std::string>, std::string>;

// held and none build the success values a read can give, a present secret or an absent key, so
// that an absent key is never confused with an error.
Read held(std::string secret) {
  return std::optional<std::string>(std::move(secret));
}
Read none() {
  return std::optional<std::string>();
}

// A schema of this process alone, so suites running side by side on the same
// keyring never see each other's entries.
std::string own_schema(const char* suffix) {
  // With pid 4242, own_schema("main") gives "fr.lumerand.desktop.test-4242-main".
  return "fr.lumerand.desktop.test-" + std::to_string(::getpid()) + "-" + suffix;
}

class KeyringStore : public testing::Test {
 protected:
  // With no bus address the suite is skipped, not failed, so it only runs under the keyring
  // script.
  void SetUp() override {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
      GTEST_SKIP() << "no session bus: run inside scripts/with-keyring";
  }
  secrets::LibsecretStore store{own_schema("main")};
};

TEST_F(KeyringStore, GivesBackEveryByteOfTheSecretAndReplacesIt) {
  // The s suffix makes a std::string that keeps the embedded NUL and the bytes after it. A plain
  // literal would stop at the NUL.
  const std::string awkward = "sek-Vb7 é€ \"quoted\"\nsecond line\0after nul  "s;
  ASSERT_EQ(store.store("site-token", awkward), Done());
  EXPECT_EQ(store.read("site-token"), held(awkward));

  ASSERT_TRUE(store.store("site-token", "replaced"));
  EXPECT_EQ(store.read("site-token"), held("replaced"));
  // A second store on a fresh connection sees the same entry.
  secrets::LibsecretStore again(own_schema("main"));
  EXPECT_EQ(again.read("site-token"), held("replaced"));
}

TEST_F(KeyringStore, RemovingLeavesNothingAndIsNoErrorTwice) {
  ASSERT_TRUE(store.store("gone", "x"));
  EXPECT_EQ(store.remove("gone"), Done());
  // Removing a key that is already gone still returns success.
  EXPECT_EQ(store.remove("gone"), Done());
  EXPECT_EQ(store.read("gone"), none());
  EXPECT_EQ(store.read("never-stored"), none());
}

TEST_F(KeyringStore, EntriesAreSeparatedByKeyAndBySchema) {
  secrets::LibsecretStore other_schema(own_schema("other"));
  ASSERT_TRUE(store.store("k1", "one"));
  ASSERT_TRUE(store.store("k2", "two"));
  ASSERT_TRUE(other_schema.store("k1", "elsewhere"));
  EXPECT_EQ(store.read("k1"), held("one"));
  EXPECT_EQ(store.read("k2"), held("two"));
  EXPECT_EQ(other_schema.read("k1"), held("elsewhere"));
  ASSERT_TRUE(other_schema.remove("k1"));
  EXPECT_EQ(store.read("k1"), held("one"));
  // k2 was stored only under the main schema, so the other schema finds nothing for it.
  EXPECT_EQ(other_schema.read("k2"), none());
}

}  // namespace
