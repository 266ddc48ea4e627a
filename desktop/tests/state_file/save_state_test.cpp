/*
 * Checks save_state with an in-memory secret store. The first save creates the Lumerand/Desktop
 * chain under APPDATA and writes the whole workspace as indented JSON. The token goes to the store
 * and never to the file, and an empty token deletes the stored one. A clear token read from an old
 * file is moved to the store at the next save. A table of obstacles then blocks one step at a time
 * and checks the error text and what the store and files hold afterwards. It also checks that the
 * next save succeeds once the obstacle is gone.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lib/context/site_origin.hpp"
#include "lib/workspace/state_file.hpp"
#include "lib/workspace/state_text.hpp"
#include "platform/secrets/memory_secret_store.hpp"
#include "state_file/data_dir_fixture.hpp"

namespace {

using Done = std::expected<void, std::string>;

using namespace state_test;
using Read = std::expected<std::optional<std::string>, std::string>;

workspace::AppState without_token(workspace::AppState state) {
  state.sync.token.clear();
  return state;
}

class SaveState : public DataDirFixture {
 protected:
  secrets::MemorySecretStore store;
};

TEST_F(SaveState, FirstSaveCreatesTheDirectoryChainAndWritesTheEmptyWorkspace) {
  ASSERT_FALSE(fs::exists(root() / "Lumerand"));
  ASSERT_EQ(workspace::save_state(workspace::AppState{}, store), Done());
  // These are the exact bytes: two-space indent, no final newline, and sync fields in this order.
  // For the empty workspace, base_url holds the default site origin.
  const std::string expected = std::string("{\n  \"sync\": {\n    \"base_url\": \"") +
                               context::default_site_origin +
                               "\",\n    \"token\": \"\",\n    \"last_ping\": \"\",\n"
                               "    \"last_error\": \"\",\n    \"last_sync\": \"\"\n  },\n"
                               "  \"biens\": [],\n  \"locataires\": [],\n  \"paiements\": [],\n"
                               "  \"charges\": [],\n  \"chat\": []\n}";
  EXPECT_EQ(read_bytes(state_path()), expected);
  // Only state.json remains, so no temporary file is left once the save succeeds.
  EXPECT_EQ(entries(data_dir()), (std::vector<std::string>{"state.json"}));
}

TEST_F(SaveState, KeepsTheTokenOutOfTheFileAndLoadsEverythingBack) {
  const workspace::AppState state = sample_state();
  ASSERT_TRUE(workspace::save_state(state, store));
  EXPECT_EQ(read_bytes(state_path()), workspace::write_app_state_file(without_token(state)));
  EXPECT_EQ(store.read(workspace::token_secret_key), Read(secret_token));

  // A leftover temporary file is not looked at.
  write_bytes(temporary_path(), "{ half written");
  EXPECT_EQ(workspace::load_state(store), state);
}

TEST_F(SaveState, AnEmptyTokenRemovesTheStoredOne) {
  ASSERT_TRUE(workspace::save_state(sample_state(), store));
  // The second save, with no token, deletes the stored one instead of keeping it.
  ASSERT_TRUE(workspace::save_state(without_token(sample_state()), store));
  EXPECT_EQ(store.read(workspace::token_secret_key), Read(std::nullopt));
  EXPECT_EQ(workspace::load_state(store).sync.token, "");
}

TEST_F(SaveState, AClearTokenOfAnOldFileIsUsedThenMovedToTheStore) {
  fs::create_directories(data_dir());
  write_bytes(state_path(), workspace::write_app_state_file(sample_state()));
  const workspace::AppState loaded = workspace::load_state(store);
  EXPECT_EQ(loaded, sample_state());
  ASSERT_TRUE(workspace::save_state(loaded, store));
  EXPECT_EQ(read_bytes(state_path()), workspace::write_app_state_file(without_token(loaded)));
  EXPECT_EQ(workspace::load_state(store), sample_state());
}

// What stands in the way of one step, and how the files look after it failed.
struct Obstacle {
  const char* name;
  std::function<void(const fs::path& root, const fs::path& dir)> place;
  std::function<void(const fs::path& root, const fs::path& dir)> clear;
  const char* text;
  bool token_stored;     // the step that failed comes after the store step
  bool temporary_holds;  // state.json.tmp holds the complete new text
};

// The rows follow the steps of a save. The first two block creating the data directory and leave
// no token stored. The last two block writing state.json.tmp and renaming it, and both find the
// token already stored. So the token is stored after the directory exists and before the temporary
// file is written.
const Obstacle obstacles[] = {
    {"FileWhereTheDataDirGoes",
     [](const fs::path& root, const fs::path&) {
       fs::create_directories(root / "Lumerand");
       write_bytes(root / "Lumerand" / "Desktop", "not a folder");
     },
     [](const fs::path& root, const fs::path&) { fs::remove(root / "Lumerand" / "Desktop"); },
     "Dossier local: File exists (os error 17)", false, false},
    {"FileWhereAParentGoes",
     [](const fs::path& root, const fs::path&) { write_bytes(root / "Lumerand", "x"); },
     [](const fs::path& root, const fs::path&) { fs::remove(root / "Lumerand"); },
     "Dossier local: Not a directory (os error 20)", false, false},
    {"TemporaryIsADirectory",
     [](const fs::path&, const fs::path& dir) {
       fs::create_directories(dir / "state.json.tmp" / "inside");
     },
     [](const fs::path&, const fs::path& dir) { fs::remove_all(dir / "state.json.tmp"); },
     "Écriture: Is a directory (os error 21)", true, false},
    {"StateIsANonEmptyDirectory",
     [](const fs::path&, const fs::path& dir) {
       // A non-empty directory at state.json lets the temporary file be written in full, and only
       // the rename fails.
       fs::create_directories(dir / "state.json");
       write_bytes(dir / "state.json" / "kept", "x");
     },
     [](const fs::path&, const fs::path& dir) { fs::remove_all(dir / "state.json"); },
     "Rename: Is a directory (os error 21)", true, true},
};

class FailedSave : public SaveState, public testing::WithParamInterface<Obstacle> {};

TEST_P(FailedSave, ReportsTheStepAndLeavesTheFilesAsTheyWere) {
  const Obstacle& obstacle = GetParam();
  const std::string before_state = "{\"previous\": true}";
  const std::string before_temporary = "old temporary";
  obstacle.place(root(), data_dir());
  // When the obstacle blocks the data directory there is nowhere to put earlier files. Otherwise a
  // previous state.json and a stale temporary file are laid down wherever the obstacle left room,
  // so the test can see what a failed save leaves.
  const bool have_dir = fs::is_directory(data_dir());
  if (have_dir && !fs::exists(state_path()))
    write_bytes(state_path(), before_state);
  if (have_dir && !fs::exists(temporary_path()))
    write_bytes(temporary_path(), before_temporary);

  const workspace::AppState state = sample_state();
  const workspace::AppState copy = state;
  auto saved = workspace::save_state(state, store);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), obstacle.text);
  // The state passed in comes out unchanged. The token is in the store exactly when the failing
  // step comes after storing it.
  EXPECT_EQ(state, copy);
  EXPECT_EQ(store.read(workspace::token_secret_key),
            Read(obstacle.token_stored ? std::optional<std::string>(secret_token) : std::nullopt));
  const std::string new_text = workspace::write_app_state_file(without_token(state));
  if (obstacle.temporary_holds) {
    EXPECT_EQ(read_bytes(temporary_path()), new_text);
  }
  // state.json is compared only when it is a regular file, since in one row it is the obstacle
  // directory itself.
  if (have_dir && fs::is_regular_file(state_path())) {
    EXPECT_EQ(read_bytes(state_path()), before_state);
  }

  // Once the obstacle is gone, the next save writes the change.
  obstacle.clear(root(), data_dir());
  // With the obstacle cleared, the same save succeeds and writes the text the failed one was meant
  // to write.
  ASSERT_EQ(workspace::save_state(state, store), Done());
  EXPECT_EQ(read_bytes(state_path()), new_text);
}

INSTANTIATE_TEST_SUITE_P(Steps, FailedSave, testing::ValuesIn(obstacles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
