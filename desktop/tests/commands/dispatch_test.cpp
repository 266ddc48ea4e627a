// dispatch_command: the thirteen names, the shell's argument texts, the broken lock.
#include "lib/commands/dispatch_command.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

#include "commands/seeded_workspace.hpp"
#include "lib/commands/workspace_view.hpp"

namespace {

using command_test::CommandFixture;
using command_test::read_bytes;
using command_test::SeededWorkspace;

// Drives dispatch_command through CommandFixture's call and call_with_body, then checks the
// answer, whether the name was recognised, and what is left on disk and in memory. Names that are
// not commands come back unrecognised with the shell's not-found text. Recognised names are
// checked four ways: against a broken lock, against argument texts that fail either reading or the
// commands' own validations, against a bytes body, and against a body that load_workspace ignores.
// Each table row carries a test-name suffix, a command, the JSON text of its arguments and, for
// rejections, the exact expected error text.
struct Call {
  const char* name;
  const char* command;
  const char* args;
};

// Each command with arguments that read.
const Call valid_calls[] = {
    {"LoadWorkspace", "load_workspace", "{}"},
    {"SaveSync", "save_sync", R"({"baseUrl":"https://site.test","token":""})"},
    {"SaveBien", "save_bien", R"({"payload":{"id":"","nom":"Maison"}})"},
    {"DeleteBien", "delete_bien", R"({"id":"b1"})"},
    {"SaveLocataire", "save_locataire", R"({"payload":{"id":"","bien_id":"b1","nom":"Zoé"}})"},
    {"SavePaiement", "save_paiement",
     R"({"payload":{"id":"","bien_id":"b1","locataire_id":"t1","mois":3,"annee":2026,"montant":690}})"},
    {"SaveCharge", "save_charge", R"({"payload":{"id":"","bien_id":"b1","montant":80}})"},
    {"ExportQuittance", "export_quittance", R"({"paiementId":"p1"})"},
    {"PingSite", "ping_site", "{}"},
    {"PushSnapshot", "push_snapshot", "{}"},
    {"PullSnapshot", "pull_snapshot", "{}"},
    {"AskOrvelle", "ask_orvelle", R"({"message":"Bonjour"})"},
    {"FetchBrief", "fetch_brief", "{}"},
};

// gtest finds this overload by argument-dependent lookup and uses it to show the row as command
// and arguments in failure messages, instead of raw bytes.
void PrintTo(const Call& call, std::ostream* out) {
  *out << call.command << " " << call.args;
}

// The row's name becomes the test-name suffix. For example, the SaveBien row runs as
// Commands/PoisonedLock.EveryCommandAnswersTheLockTextAndTouchesNothing/SaveBien.
std::string row_name(const testing::TestParamInfo<Call>& info) {
  return info.param.name;
}

class NotACommand : public CommandFixture, public testing::WithParamInterface<const char*> {};

// Each name differs from a real command by case, surrounding whitespace, an extra or missing
// letter or a trailing newline, or is empty or a built-in plugin name, so only exact names match.
// Unrecognised means dispatch_command never answered; call_with_body then builds the not-found
// text itself. The data directory must also not have been created.
TEST_P(NotACommand, IsLeftToTheShellUnanswered) {
  auto answer = call(GetParam(), "{}");
  EXPECT_FALSE(recognised());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Command " + std::string(GetParam()) + " not found");
  EXPECT_FALSE(std::filesystem::exists(data_dir()));
}

INSTANTIATE_TEST_SUITE_P(Names, NotACommand,
                         testing::Values("Load_workspace", "SAVE_BIEN", "save_Sync",
                                         "load_workspace ", " load_workspace", "save_biens",
                                         "save_bie", "", "plugin:window|title",
                                         "load_workspace\n"));

// The broken lock: every command answers its text, after reading its arguments.
class PoisonedLock : public SeededWorkspace, public testing::WithParamInterface<Call> {};

TEST_P(PoisonedLock, EveryCommandAnswersTheLockTextAndTouchesNothing) {
  const auto before = read_bytes(state_path());
  try {
    auto guard = held().lock();
    ASSERT_TRUE(guard.has_value());
    (*guard)->biens.clear();
    // Throwing while the guard is still alive is what marks the Held broken. Catching the
    // exception out here lets the test go on with that broken Held.
    throw std::runtime_error("failure inside");
  } catch (const std::runtime_error&) {
  }
  // The arguments come from valid_calls, so any failure here can come only from the lock, not from
  // argument reading.
  auto answer = call(GetParam().command, GetParam().args);
  EXPECT_TRUE(recognised());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(read_bytes(state_path()), before);
  // The file bytes must be unchanged, and no exports folder may exist, which covers
  // export_quittance as well.
  EXPECT_FALSE(std::filesystem::exists(data_dir() / "exports"));
}

INSTANTIATE_TEST_SUITE_P(Commands, PoisonedLock, testing::ValuesIn(valid_calls), row_name);

// A clock that fails while a command holds the lock, as an internal fault would.
class FailingClock final : public platform::Clock {
 public:
  std::chrono::system_clock::time_point now() const override {
    throw std::runtime_error("horloge indisponible");
  }
};

// An exception thrown by the clock while load_workspace runs comes back as "Erreur interne: "
// followed by its message. It also breaks the lock.
TEST_F(SeededWorkspace, AFailureInsideACommandIsAnsweredAndBreaksTheLock) {
  FailingClock failing;
  use_clock(failing);
  auto failed = call("load_workspace");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "Erreur interne: horloge indisponible");

  // Restoring the clock re-registers Services only. The Held keeps its broken mark, so a valid
  // save_bien still gets the lock text.
  use_clock(clock);
  auto after = call("save_bien", R"({"payload":{"id":"","nom":"Maison"}})");
  ASSERT_FALSE(after.has_value());
  EXPECT_EQ(after.error(), "poisoned lock: another task failed inside");
}

struct Rejection {
  const char* name;
  const char* command;
  const char* args;
  const char* text;
};

void PrintTo(const Rejection& rejection, std::ostream* out) {
  *out << rejection.command << " " << rejection.args;
}

// The first group uses the reading format "invalid args `key` for command `name`: detail". In
// BaseUrlNumberTokenNotLookedAt, baseUrl fails before the missing token is ever reported. An array
// or null body reports the first key as missing. Blank names include no-break, ideographic and
// line-separator spaces, not only ASCII spaces and tabs.
const Rejection rejections[] = {
    // Argument reading, in the shell's words.
    {"PayloadMissing", "save_bien", "{}",
     "invalid args `payload` for command `save_bien`: command save_bien missing required key "
     "payload"},
    {"ArgumentsAnArray", "save_bien", R"([{"id":"","nom":"Maison"}])",
     "invalid args `payload` for command `save_bien`: command save_bien missing required key "
     "payload"},
    {"ArgumentsNull", "delete_bien", "null",
     "invalid args `id` for command `delete_bien`: command delete_bien missing required key id"},
    {"OtherKeyCase", "delete_bien", R"({"Id":"b1"})",
     "invalid args `id` for command `delete_bien`: command delete_bien missing required key id"},
    {"BaseUrlNumberTokenNotLookedAt", "save_sync", R"({"baseUrl":3})",
     "invalid args `baseUrl` for command `save_sync`: invalid type: integer `3`, expected a "
     "string"},
    {"BaseUrlFloat", "save_sync", R"({"baseUrl":2.0,"token":"x"})",
     "invalid args `baseUrl` for command `save_sync`: invalid type: floating point `2.0`, "
     "expected a string"},
    {"TokenMissing", "save_sync", R"({"baseUrl":"https://site.test"})",
     "invalid args `token` for command `save_sync`: command save_sync missing required key token"},
    {"TokenNull", "save_sync", R"({"baseUrl":"https://site.test","token":null})",
     "invalid args `token` for command `save_sync`: invalid type: null, expected a string"},
    {"IdBoolean", "delete_bien", R"({"id":true})",
     "invalid args `id` for command `delete_bien`: invalid type: boolean `true`, expected a "
     "string"},
    {"PaiementIdArray", "export_quittance", R"({"paiementId":["p1"]})",
     "invalid args `paiementId` for command `export_quittance`: invalid type: sequence, expected "
     "a string"},
    {"MessageObject", "ask_orvelle", R"({"message":{"text":"Bonjour"}})",
     "invalid args `message` for command `ask_orvelle`: invalid type: map, expected a string"},
    {"PayloadString", "save_bien", R"({"payload":"Maison"})",
     "invalid args `payload` for command `save_bien`: invalid type: string \"Maison\", expected "
     "struct Bien"},
    {"LocataireWithoutNom", "save_locataire", R"({"payload":{"id":"","bien_id":"b1"}})",
     "invalid args `payload` for command `save_locataire`: missing field `nom`"},
    {"PaiementNegativeMois", "save_paiement",
     R"({"payload":{"id":"","bien_id":"b1","locataire_id":"t1","mois":-1,"annee":2026,"montant":1}})",
     "invalid args `payload` for command `save_paiement`: invalid value: integer `-1`, expected "
     "u32"},
    {"ChargeShortArray", "save_charge", R"({"payload":["","b1"]})",
     "invalid args `payload` for command `save_charge`: invalid length 4, expected struct Charge "
     "with 5 elements"},
    // The commands' own validations.
    {"BienNomSpacesAndTabs", "save_bien", R"({"payload":{"id":"","nom":" \t "}})",
     "Nom du bien requis"},
    {"BienNomUnicodeSpaces", "save_bien", R"({"payload":{"id":"b1","nom":"\u00a0\u3000\u2028"}})",
     "Nom du bien requis"},
    {"LocataireBothBlank", "save_locataire", R"({"payload":{"id":"","bien_id":" ","nom":""}})",
     "Bien et nom locataire requis"},
    {"LocataireNomBlank", "save_locataire", R"({"payload":{"id":"t1","bien_id":"b1","nom":"\n"}})",
     "Bien et nom locataire requis"},
    {"LocataireBienBlank", "save_locataire",
     R"({"payload":{"id":"","bien_id":"\u00a0","nom":"Zoé"}})", "Bien et nom locataire requis"},
};

class RejectedCall : public SeededWorkspace, public testing::WithParamInterface<Rejection> {};

// A rejection must leave the file bytes, the record ids and the whole workspace exactly as seeded.
// The ids are compared first, so a failure shows which records moved before the full comparison
// runs.
TEST_P(RejectedCall, AnswersTheTextAndLeavesNoTrace) {
  const auto before = read_bytes(state_path());
  ASSERT_TRUE(before.has_value());
  auto answer = call(GetParam().command, GetParam().args);
  EXPECT_TRUE(recognised());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), GetParam().text);
  EXPECT_EQ(read_bytes(state_path()), before);
  EXPECT_EQ(command_test::record_ids(memory()),
            command_test::record_ids(command_test::seed_state()));
  EXPECT_EQ(memory(), command_test::seed_state());
}

INSTANTIATE_TEST_SUITE_P(Commands, RejectedCall, testing::ValuesIn(rejections),
                         [](const auto& info) { return std::string(info.param.name); });

// A command together with the name of the first argument key it reads.
struct BytesCase {
  const char* command;
  const char* key;
};

void PrintTo(const BytesCase& row, std::ostream* out) {
  *out << row.command;
}

class BytesPayload : public SeededWorkspace, public testing::WithParamInterface<BytesCase> {};

// A bytes body is refused even when it holds valid JSON text. The error names the command's first
// key, for example baseUrl for save_sync rather than token.
TEST_P(BytesPayload, IsRefusedForTheFirstArgument) {
  const auto before = read_bytes(state_path());
  const std::string command = GetParam().command;
  auto answer = call_with_body(command, shell::Bytes{R"({"payload":{"id":"","nom":"x"}})"});
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "invalid args `" + std::string(GetParam().key) + "` for command `" +
                                command + "`: command " + command + " expected a value for key " +
                                GetParam().key + " but the IPC call used a bytes payload");
  EXPECT_EQ(read_bytes(state_path()), before);
  EXPECT_EQ(memory(), command_test::seed_state());
}

// These are exactly the eight commands that valid_calls gives non-empty arguments.
INSTANTIATE_TEST_SUITE_P(
    Commands, BytesPayload,
    testing::Values(BytesCase{"save_sync", "baseUrl"}, BytesCase{"save_bien", "payload"},
                    BytesCase{"delete_bien", "id"}, BytesCase{"save_locataire", "payload"},
                    BytesCase{"save_paiement", "payload"}, BytesCase{"save_charge", "payload"},
                    BytesCase{"export_quittance", "paiementId"},
                    BytesCase{"ask_orvelle", "message"}),
    [](const auto& info) { return std::string(info.param.command); });

// load_workspace answers the seeded view whether the body is bytes containing a NUL and a 0xff, a
// JSON null or a JSON array, and it writes nothing.
TEST_F(SeededWorkspace, CommandsWithoutArgumentsIgnoreTheBody) {
  const auto before = read_bytes(state_path());
  for (const shell::InvokeBody& body : {shell::InvokeBody(shell::Bytes{std::string("\x00\xff", 2)}),
                                        shell::InvokeBody(json::Value(nullptr)),
                                        shell::InvokeBody(json::Value(json::Array{1, 2}))}) {
    auto answer = call_with_body("load_workspace", body);
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, commands::workspace_view(command_test::seed_state(), clock));
  }
  EXPECT_EQ(read_bytes(state_path()), before);
}

}  // namespace
