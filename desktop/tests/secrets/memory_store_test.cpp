/*
 * Checks the in-memory secret store: one value per key, replaced on a second store, kept byte for
 * byte, and removal that succeeds even when the key is gone.
 */
#include <gtest/gtest.h>

#include "platform/secrets/memory_secret_store.hpp"

namespace {

using Read = std::expected<std::optional<std::string>, std::string>;

Read held(std::string secret) {
  return std::optional<std::string>(std::move(secret));
}
Read none() {
  return std::optional<std::string>();
}

TEST(MemorySecretStore, KeepsOneSecretPerKeyUntilRemoved) {
  secrets::MemorySecretStore store;
  EXPECT_EQ(store.read("a"), none());
  ASSERT_TRUE(store.store("a", "first"));
  ASSERT_TRUE(store.store("b", "other"));
  // The explicit length of 8 keeps the NUL inside the value.
  ASSERT_TRUE(store.store("a", std::string_view("r\0placed", 8)));
  EXPECT_EQ(store.read("a"), held(std::string("r\0placed", 8)));
  ASSERT_TRUE(store.remove("a"));
  ASSERT_TRUE(store.remove("a"));
  EXPECT_EQ(store.read("a"), none());
  EXPECT_EQ(store.read("b"), held("other"));
}

}  // namespace
