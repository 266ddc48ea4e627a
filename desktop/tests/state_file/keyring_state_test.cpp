// The token at rest in a real gnome-keyring (scripts/with-keyring), across saves and loads.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "lib/workspace/state_file.hpp"
#include "lib/workspace/state_text.hpp"
#include "platform/secrets/libsecret_store.hpp"
#include "state_file/data_dir_fixture.hpp"

namespace {

using Done = std::expected<void, std::string>;

using namespace state_test;
using Read = std::expected<std::optional<std::string>, std::string>;

class KeyringState : public DataDirFixture {
 protected:
  // Skips the test when no session bus address is set, since the keyring is only reached over that
  // bus.
  void SetUp() override {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus)
      GTEST_SKIP() << "no session bus: run inside scripts/with-keyring";
  }
  // A new connection each time, as a new start of the program makes.
  secrets::LibsecretStore keyring() const { return secrets::LibsecretStore(schema_); }

  // The schema name takes the process id and the test name, so each test and each concurrent run
  // has its own keyring entries. It is built while the fixture is constructed, when the current
  // test's info is already available.
  const std::string schema_ = "fr.lumerand.desktop.state-test-" + std::to_string(::getpid()) + "-" +
                              testing::UnitTest::GetInstance()->current_test_info()->name();
};

// Blanks the token of a copy, which gives the state the file should hold once the token lives in
// the keyring.
workspace::AppState without_token(workspace::AppState state) {
  state.sync.token.clear();
  return state;
}

TEST_F(KeyringState, TheTokenLivesInTheKeyringAndComesBackAtTheNextStart) {
  auto store = keyring();
  ASSERT_EQ(workspace::save_state(sample_state(), store), Done());
  EXPECT_EQ(read_bytes(state_path()),
            workspace::write_app_state_file(without_token(sample_state())));
  // The read goes through a fresh connection, so the check does not pass through the store object
  // that did the saving.
  EXPECT_EQ(keyring().read(workspace::token_secret_key), Read(secret_token));
  auto next_start = keyring();
  EXPECT_EQ(workspace::load_state(next_start), sample_state());
}

TEST_F(KeyringState, AnEmptyTokenRemovesTheEntry) {
  auto store = keyring();
  ASSERT_TRUE(workspace::save_state(sample_state(), store));
  ASSERT_EQ(workspace::save_state(without_token(sample_state()), store), Done());
  // After a save with an empty token there is no entry at all: the read gives no value rather than
  // an empty string.
  EXPECT_EQ(keyring().read(workspace::token_secret_key), Read(std::nullopt));
  auto next_start = keyring();
  EXPECT_EQ(workspace::load_state(next_start).sync.token, "");
}

TEST_F(KeyringState, AClearTokenInAnOldFileMovesIntoTheKeyringAtTheNextSave) {
  fs::create_directories(data_dir());
  write_bytes(state_path(), workspace::write_app_state_file(sample_state()));
  auto store = keyring();
  const workspace::AppState loaded = workspace::load_state(store);
  EXPECT_EQ(loaded.sync.token, secret_token);
  // Loading a clear token from the file does not yet put it in the keyring. Only the save below
  // does that, and after it the file holds no token.
  EXPECT_EQ(keyring().read(workspace::token_secret_key), Read(std::nullopt));

  ASSERT_TRUE(workspace::save_state(loaded, store));
  EXPECT_EQ(read_bytes(state_path()), workspace::write_app_state_file(without_token(loaded)));
  auto next_start = keyring();
  EXPECT_EQ(workspace::load_state(next_start), sample_state());
}

}  // namespace
