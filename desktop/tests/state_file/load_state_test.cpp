/*
 * Checks load_state on the fixture's data directory with an in-memory secret store. A missing file
 * gives the default workspace and creates nothing. A file that parses is loaded and left as it
 * was, and the token is the file's, else the store's. A file that is refused or cannot be read is
 * renamed to state.json.rejected- plus a timestamp. One French line on standard error says why and
 * where, and the default workspace starts.
 */
#include <gtest/gtest.h>

#include <regex>

#include "lib/workspace/state_file.hpp"
#include "platform/secrets/memory_secret_store.hpp"
#include "state_file/data_dir_fixture.hpp"

namespace {

using namespace state_test;

class LoadState : public DataDirFixture {
 protected:
  // load_state with its standard error captured.
  workspace::AppState load(std::string& err) {
    // Standard error is captured around the call so each test can compare the exact message. A
    // silent load leaves err empty.
    testing::internal::CaptureStderr();
    workspace::AppState state = workspace::load_state(store);
    err = testing::internal::GetCapturedStderr();
    return state;
  }
  // The names of the data directory that start with state.json.rejected-.
  std::vector<std::string> rejected() const {
    std::vector<std::string> names;
    for (const auto& name : entries(data_dir()))
      if (name.starts_with("state.json.rejected-"))
        names.push_back(name);
    return names;
  }

  secrets::MemorySecretStore store;
};

// A token waits in the store, yet a missing file gives the plain default workspace, so the store's
// token is not filled in. The Lumerand folder is not created either.
TEST_F(LoadState, NoFileGivesTheDefaultWorkspaceAndCreatesNothing) {
  ASSERT_TRUE(store.store(workspace::token_secret_key, secret_token));
  std::string err;
  EXPECT_EQ(load(err), workspace::AppState{});
  EXPECT_EQ(err, "");
  EXPECT_FALSE(fs::exists(root() / "Lumerand"));
}

struct Accepted {
  const char* name;
  std::string bytes;
};

// White space around or after the object is accepted, as is an empty sync object. In each case the
// file stays byte for byte as written.
const Accepted accepted[] = {
    {"EmptySyncOnly", "{\"sync\":{}}"},
    {"BlankLinesAfter", "{\"sync\":{}}\n\n \t\r\n\n"},
    {"WhiteSpaceAround", "\n  {\"sync\" : { } ,\"biens\":[]}  \n"},
};

class AcceptedFile : public LoadState, public testing::WithParamInterface<Accepted> {};

TEST_P(AcceptedFile, LoadsAsTheDefaultWorkspaceAndStaysInPlace) {
  fs::create_directories(data_dir());
  write_bytes(state_path(), GetParam().bytes);
  std::string err;
  EXPECT_EQ(load(err), workspace::AppState{});
  EXPECT_EQ(err, "");
  EXPECT_EQ(entries(data_dir()), (std::vector<std::string>{"state.json"}));
  EXPECT_EQ(read_bytes(state_path()), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Files, AcceptedFile, testing::ValuesIn(accepted),
                         [](const auto& info) { return std::string(info.param.name); });

struct TokenCase {
  const char* name;
  const char* in_file;
  std::optional<std::string> in_store;
  const char* expected;
};

// The file's token wins when it is not empty. An empty one is replaced by the store's, or stays
// empty when the store has none.
const TokenCase token_cases[] = {
    {"FileEmptyStoreHolds", "", "from-store", "from-store"},
    {"FileEmptyStoreEmpty", "", std::nullopt, ""},
    {"FileClearWinsOverStore", "from-file", "from-store", "from-file"},
};

class TokenCompletion : public LoadState, public testing::WithParamInterface<TokenCase> {};

TEST_P(TokenCompletion, TakesTheFileTokenElseTheStoredOne) {
  fs::create_directories(data_dir());
  write_bytes(state_path(), std::string("{\"sync\":{\"token\":\"") + GetParam().in_file + "\"}}");
  if (GetParam().in_store) {
    ASSERT_TRUE(store.store(workspace::token_secret_key, *GetParam().in_store));
  }
  std::string err;
  EXPECT_EQ(load(err).sync.token, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Tokens, TokenCompletion, testing::ValuesIn(token_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct Refused {
  const char* name;
  std::string bytes;
  std::string reason;
};

// Each reason is the text that goes between parentheses in the message. The first two rows get
// their own reasons; the others get the reader's text and position.
const Refused refused[] = {
    {"ByteOrderMark", "\xEF\xBB\xBF{\"sync\":{}}", "marque d'ordre des octets en tête"},
    {"InvalidUtf8", "{\"sync\":{\"base_url\":\"caf\xE9\"}}", "pas en UTF-8"},
    {"TrailingText", "{\"sync\":{}}\n{}", "JSON refusé: trailing characters at line 2 column 1"},
    {"MissingSync", "{\"biens\":[]}", "JSON refusé: missing field `sync` at line 1 column 12"},
    {"SyncNotAnObject", "{\"sync\":[1]}",
     "JSON refusé: invalid type: integer `1`, expected a string at line 1 column 10"},
    {"Empty", "", "JSON refusé: EOF while parsing a value at line 1 column 0"},
    // The reader would quote the token here; only the position is told.
    {"QuotesAString",
     "{\"sync\":{\"token\":\"" + secret_token + "\"},\"biens\":\"" + secret_token + "\"}",
     "JSON refusé at line 1 column 71"},
};

class RefusedFile : public LoadState, public testing::WithParamInterface<Refused> {};

TEST_P(RefusedFile, IsSetAsideWholeAndTheDefaultWorkspaceStarts) {
  fs::create_directories(data_dir());
  write_bytes(state_path(), GetParam().bytes);
  // A token waits in the store, yet the result still equals the default workspace, so a refused
  // file gets no token from the store.
  ASSERT_TRUE(store.store(workspace::token_secret_key, secret_token));
  std::string err;
  EXPECT_EQ(load(err), workspace::AppState{});

  const auto names = rejected();
  ASSERT_EQ(names.size(), 1u) << err;
  // The set-aside name ends in eight digits, a dash and six digits. The next lines show the file
  // is moved rather than copied, and it keeps its bytes.
  EXPECT_TRUE(std::regex_match(names[0], std::regex(R"(state\.json\.rejected-\d{8}-\d{6})")))
      << names[0];
  EXPECT_FALSE(fs::exists(state_path()));
  EXPECT_EQ(read_bytes(data_dir() / names[0]), GetParam().bytes);
  EXPECT_EQ(err, "Lumerand Desktop: state.json refusé (" + GetParam().reason +
                     "), mis de côté sous " + (data_dir() / names[0]).string() +
                     "; départ sur un espace de travail vide\n");
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedFile, testing::ValuesIn(refused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoadState, AnUnreadableStateIsSetAsideToo) {
  // A directory named state.json cannot be read as a file. It is set aside whole, contents
  // included, and the message carries the OS error.
  fs::create_directories(state_path() / "inside");
  std::string err;
  EXPECT_EQ(load(err), workspace::AppState{});
  const auto names = rejected();
  ASSERT_EQ(names.size(), 1u) << err;
  EXPECT_TRUE(fs::exists(data_dir() / names[0] / "inside"));
  EXPECT_EQ(err,
            "Lumerand Desktop: state.json refusé (illisible: Is a directory (os error 21)), "
            "mis de côté sous " +
                (data_dir() / names[0]).string() + "; départ sur un espace de travail vide\n");
}

// Two refusals back to back must leave two distinct files. The contents are sorted before
// comparing because the sorted names need not follow the order of refusal.
TEST_F(LoadState, ASecondRefusedFileNeverReplacesTheFirst) {
  fs::create_directories(data_dir());
  std::string err;
  write_bytes(state_path(), "first refused");
  (void)load(err);
  write_bytes(state_path(), "second refused");
  (void)load(err);
  const auto names = rejected();
  ASSERT_EQ(names.size(), 2u);
  std::vector<std::string> contents{*read_bytes(data_dir() / names[0]),
                                    *read_bytes(data_dir() / names[1])};
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"first refused", "second refused"}));
}

}  // namespace
