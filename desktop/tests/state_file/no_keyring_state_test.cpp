// Saving and loading with no secret service reachable at all
// (DBUS_SESSION_BUS_ADDRESS points at a socket that does not exist).
#include <gtest/gtest.h>

#include "lib/workspace/state_file.hpp"
#include "lib/workspace/state_text.hpp"
#include "platform/secrets/libsecret_store.hpp"
#include "state_file/data_dir_fixture.hpp"

namespace {

using Done = std::expected<void, std::string>;

using namespace state_test;

class NoKeyring : public DataDirFixture {
 protected:
  // Nothing answers at the bus address the environment gives, so reaching the keyring fails.
  secrets::LibsecretStore store{"fr.lumerand.desktop.test"};
};

// With an empty token both the save and the load complete, so neither needs the keyring in that
// case.
TEST_F(NoKeyring, AWorkspaceWithoutTokenSavesAndLoads) {
  workspace::AppState state = sample_state();
  state.sync.token.clear();
  ASSERT_EQ(workspace::save_state(state, store), Done());
  EXPECT_EQ(read_bytes(state_path()), workspace::write_app_state_file(state));
  EXPECT_EQ(workspace::load_state(store), state);
}

// The first save, with an empty token, lays down a file. The second fails at the keyring step with
// a Trousseau-prefixed error, before state.json or its temporary file is touched.
TEST_F(NoKeyring, ATokenFailsTheSaveBeforeTheFileIsTouched) {
  ASSERT_TRUE(workspace::save_state(workspace::AppState{}, store));
  const auto before = read_bytes(state_path());
  auto saved = workspace::save_state(sample_state(), store);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Trousseau: Could not connect: No such file or directory");
  EXPECT_EQ(read_bytes(state_path()), before);
  EXPECT_FALSE(fs::exists(temporary_path()));
}

}  // namespace
