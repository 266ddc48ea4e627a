// The seven workspace commands: what each changes, saves and answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "commands/seeded_workspace.hpp"
#include "lib/commands/workspace_view.hpp"

namespace {

using command_test::bien;
using command_test::CommandFixture;
using command_test::file_text;
using command_test::locataire;
using command_test::read_bytes;
using command_test::seed_state;
using command_test::SeededWorkspace;
using workspace::AppState;

// Checks what the workspace commands do to the in-memory workspace, to the state file and to their
// answer. Each Change row runs one command against the seeded workspace after its state file is
// removed. It applies the row's change function to a fresh seed_state to get the expected
// workspace, then copies each id the command drew into the records marked fresh. Memory, the
// rewritten file text and the answered view are then compared with that expectation. Separate
// tests cover load_workspace, duplicate ids, an empty delete id, and a failed save whose change
// stays in memory.
const std::regex uuid_v4("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");

// Marks, in an expected workspace, a record whose id the command draws.
constexpr const char* fresh = "<fresh id>";

// Takes each drawn id from the workspace into the expected one, checking its form.
template <class Record>
void adopt_fresh_ids(std::vector<Record>& expected, const std::vector<Record>& actual) {
  // Compares by position and stops at the shorter list. A missing or extra record is then caught
  // by the full equality check afterwards.
  for (std::size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    if (expected[i].id != fresh)
      continue;
    // Only records marked fresh are adopted; every other id must match exactly.
    EXPECT_TRUE(std::regex_match(actual[i].id, uuid_v4)) << actual[i].id;
    expected[i].id = actual[i].id;
  }
}

struct Change {
  const char* name;
  const char* command;
  const char* args;
  void (*change)(AppState&);
};

void PrintTo(const Change& change, std::ostream* out) {
  *out << change.command << " " << change.args;
}

const Change changes[] = {
    {"SyncTrimsBothSettings", "save_sync",
     R"({"baseUrl":" \u00a0https://autre.test/ \t","token":"  jeton-2\u3000"})",
     [](AppState& s) {
       // Both values lose no-break, ideographic, tab and plain spaces at each end, and the
       // trailing slash stays.
       s.sync.base_url = "https://autre.test/";
       s.sync.token = "jeton-2";
     }},
    {"SyncEmptyTokenKeepsTokenSpacesEmptyUrl", "save_sync", R"({"baseUrl":"   ","token":""})",
     [](AppState& s) { s.sync.base_url = ""; }},
    {"SyncBlankTokenKeepsToken", "save_sync",
     R"({"baseUrl":"https://site.test","token":" \t\u2003"})", [](AppState&) {}},
    {"BienBlankIdAppendsWithNewId", "save_bien",
     R"({"payload":{"id":" ","nom":"Maison Rezé","ville":"Rezé","surface":95,"notes":" "}})",
     [](AppState& s) {
       auto& b = s.biens.emplace_back(bien(fresh, "Maison Rezé"));
       b.ville = "Rezé";
       b.surface = 95.0;
       // notes keeps its lone space, because save_bien does not trim it.
       b.notes = " ";
     }},
    {"BienSameIdReplacesInPlaceEveryField", "save_bien",
     R"({"payload":{"id":"b1","nom":" Studio ","type_bien":"","adresse":"","ville":"",
        "code_postal":"","surface":0,"prix_achat":150000.5,"credit_mensualite":0,"notes":""}})",
     [](AppState& s) {
       // Every field is replaced, emptied ones too, and nom keeps its padding spaces; the record
       // stays at index 0.
       s.biens[0] = bien("b1", " Studio ");
       s.biens[0].prix_achat = 150000.5;
     }},
    {"BienIdOtherCaseAppends", "save_bien", R"({"payload":{"id":"B1","nom":"Autre"}})",
     [](AppState& s) { s.biens.push_back(bien("B1", "Autre")); }},
    {"DeleteBienCascades", "delete_bien", R"({"id":"b1"})",
     [](AppState& s) {
       // p2 belongs to tenant t1 of b1 but names b2: it stays.
       s.biens.erase(s.biens.begin());
       // t1 goes because its bien_id is b1, p1 and c1 because they name b1. t2, p3 and c2 stay.
       s.locataires.erase(s.locataires.begin());
       s.paiements.erase(s.paiements.begin());
       s.charges.erase(s.charges.begin());
     }},
    {"DeleteBienNoMatchStillSaves", "delete_bien", R"({"id":"b1 "})", [](AppState&) {}},
    {"LocataireActifForcedTrueAndAppended", "save_locataire",
     R"({"payload":{"id":"","bien_id":"b1","nom":"Zoé","loyer":500,"actif":false}})",
     [](AppState& s) {
       auto& l = s.locataires.emplace_back(locataire(fresh, "b1", "Zoé"));
       l.loyer = 500.0;
       // The payload's actif:false is overridden.
       l.actif = true;
     }},
    {"LocataireSameIdReplacesInPlace", "save_locataire",
     R"({"payload":{"id":"t1","bien_id":"b-inconnu","nom":"Léa M.","email":"","charges":45.5}})",
     [](AppState& s) {
       // bien_id need not name an existing bien, and replacing the record also forces actif back
       // to true.
       s.locataires[0] = locataire("t1", "b-inconnu", "Léa M.");
       s.locataires[0].charges = 45.5;
       s.locataires[0].actif = true;
     }},
    {"PaiementSameIdAppendsBesideAndBlankStatutIsPaye", "save_paiement",
     R"({"payload":{"id":"p1","bien_id":"b1","locataire_id":"t1","mois":3,"annee":2026,
        "montant":690,"statut":"  "}})",
     [](AppState& s) {
       // A paiement with an existing id is appended beside the old p1 rather than replacing it,
       // and its blank statut becomes paye.
       s.paiements.push_back({"p1", "b1", "t1", 3, 2026, 690.0, "paye"});
     }},
    {"PaiementBlankIdAndStatutKeptAsSent", "save_paiement",
     R"({"payload":["\t","b2","t2",13,-1,12.25," partiel "]})",
     [](AppState& s) {
       // The array form is read by position. A tab id counts as blank, mois 13 and annee -1 are
       // kept, and the padded statut is not trimmed.
       s.paiements.push_back({fresh, "b2", "t2", 13, -1, 12.25, " partiel "});
     }},
    {"ChargeSameIdAppends", "save_charge",
     R"({"payload":{"id":"c1","bien_id":"b1","categorie":"copro","montant":-40}})",
     [](AppState& s) {
       // Charges also append on an existing id. The field not sent becomes empty and the negative
       // montant is kept.
       s.charges.push_back({"c1", "b1", "copro", "", -40.0});
     }},
    {"ChargeBlankIdGetsNewId", "save_charge", R"({"payload":{"id":"","bien_id":"","montant":1}})",
     [](AppState& s) {
       s.charges.push_back({fresh, "", "", "", 1.0});
     }},
};

class SavingCall : public SeededWorkspace, public testing::WithParamInterface<Change> {};

TEST_P(SavingCall, ChangesSavesAndAnswersTheView) {
  // Removing the file first ensures the check below reads a file written by this call, not the
  // seeded one.
  std::filesystem::remove(state_path());
  auto answer = call(GetParam().command, GetParam().args);
  ASSERT_TRUE(answer.has_value()) << answer.error();

  AppState expected = seed_state();
  GetParam().change(expected);
  const AppState after = memory();
  adopt_fresh_ids(expected.biens, after.biens);
  adopt_fresh_ids(expected.locataires, after.locataires);
  adopt_fresh_ids(expected.paiements, after.paiements);
  adopt_fresh_ids(expected.charges, after.charges);

  EXPECT_EQ(after, expected);
  // file_text clears the token, so the file omits it while memory keeps it.
  EXPECT_EQ(read_bytes(state_path()), file_text(expected));
  EXPECT_EQ(*answer, commands::workspace_view(expected, clock));
}

INSTANTIATE_TEST_SUITE_P(Commands, SavingCall, testing::ValuesIn(changes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandFixture, LoadWorkspaceShowsTheWorkspaceAndWritesNothing) {
  start_with(seed_state());
  auto answer = call("load_workspace");
  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, commands::workspace_view(seed_state(), clock));
  // Only memory was set, so no Lumerand folder may appear under root.
  EXPECT_FALSE(std::filesystem::exists(root() / "Lumerand"));
}

// With duplicate ids, only the first record sharing the id is replaced; the second stays as it
// was.
TEST_F(CommandFixture, ReplaceActsOnTheFirstOfRecordsSharingAnId) {
  AppState state;
  state.biens = {bien("x", "Premier"), bien("x", "Second")};
  state.locataires = {locataire("t", "x", "Un"), locataire("t", "x", "Deux")};
  start_with(state);
  ASSERT_TRUE(call("save_bien", R"({"payload":{"id":"x","nom":"Remplacé"}})").has_value());
  ASSERT_TRUE(call("save_locataire", R"({"payload":{"id":"t","bien_id":"x","nom":"Remplacée"}})")
                  .has_value());
  state.biens[0].nom = "Remplacé";
  state.locataires[0] = locataire("t", "x", "Remplacée");
  state.locataires[0].actif = true;
  EXPECT_EQ(memory(), state);
}

// An empty id is matched like any other: the bien with no id and the payment naming an empty
// bien_id both go, which leaves exactly the seed.
TEST_F(SeededWorkspace, DeleteBienWithAnEmptyIdRemovesWhatNamesTheEmptyId) {
  AppState state = seed_state();
  state.biens.push_back(bien("", "Sans id"));
  state.paiements.push_back({"p9", "", "t1", 1, 2026, 1.0, "paye"});
  start_with(state);
  ASSERT_TRUE(call("delete_bien", R"({"id":""})").has_value());
  EXPECT_EQ(memory(), seed_state());
}

TEST_F(SeededWorkspace, AFailedSaveAnswersItsTextAndKeepsTheChangeInMemory) {
  const auto before = read_bytes(state_path());
  // The data directory cannot be made once a regular file sits on its path.
  std::filesystem::rename(root() / "Lumerand", root() / "aside");
  state_test::write_bytes(root() / "Lumerand", "not a directory");

  // b9 is not blank, so the bien is appended under that id before the save is tried.
  auto failed = call("save_bien", R"({"payload":{"id":"b9","nom":"Maison"}})");
  ASSERT_FALSE(failed.has_value());
  AppState expected = seed_state();
  expected.biens.push_back(bien("b9", "Maison"));
  // The text is "Dossier local: " followed by the system's message and its error code.
  EXPECT_EQ(failed.error(), "Dossier local: Not a directory (os error 20)");

  auto shown = call("load_workspace");
  ASSERT_TRUE(shown.has_value()) << shown.error();
  EXPECT_EQ(*shown, commands::workspace_view(expected, clock));

  // Unblocked, the next save writes the change that waited in memory.
  std::filesystem::remove(root() / "Lumerand");
  std::filesystem::rename(root() / "aside", root() / "Lumerand");
  // The failed save left the file as seeded.
  EXPECT_EQ(read_bytes(state_path()), before);
  // This save_sync sends the stored URL and an empty token, so it changes nothing itself; the file
  // it writes therefore shows the waiting b9.
  ASSERT_TRUE(call("save_sync", R"({"baseUrl":"https://site.test","token":""})").has_value());
  EXPECT_EQ(read_bytes(state_path()), file_text(expected));
}

}  // namespace
