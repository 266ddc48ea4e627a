// The Secret Service backend when no session bus can be reached
// (DBUS_SESSION_BUS_ADDRESS points at a socket that does not exist).
#include <gtest/gtest.h>

#include "platform/secrets/libsecret_store.hpp"

namespace {

using Done = std::expected<void, std::string>;

const std::string unreachable = "Trousseau: Could not connect: No such file or directory";

TEST(NoSessionBus, StoreAndReadFailWithTheKeyringLabelRemoveHasNothingToDo) {
  secrets::LibsecretStore store("fr.lumerand.desktop.test");
  auto stored = store.store("site-token", "sek-Vb7-token");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), unreachable);
  auto read = store.read("site-token");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), unreachable);
  EXPECT_EQ(store.remove("site-token"), Done());
}

}  // namespace
