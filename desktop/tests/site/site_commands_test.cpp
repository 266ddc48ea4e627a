// The five site commands through the dispatcher, with a real data directory and a python3 site.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "commands/command_fixture.hpp"
#include "commands/seeded_workspace.hpp"
#include "lib/commands/portfolio.hpp"
#include "lib/commands/workspace_view.hpp"
#include "lib/workspace/state_file.hpp"
#include "lib/workspace/state_text.hpp"
#include "platform/https/curl_connector.hpp"
#include "platform/json/reader.hpp"
#include "site/site_server.hpp"

namespace {

using site_test::SiteServer;
using workspace::AppState;

// Successful ping, push and pull commands must write exactly this text into last_ping or
// last_sync, so it has to agree with what the fixture's clock formats.
constexpr const char* stamp = "2026-03-15 10:30 UTC";  // the fixture's clock

// The token carries surrounding spaces so the ping test can see it trimmed to "tok-77" in the
// header. last_error starts non-empty so success tests can see it emptied. Every record hangs off
// bien "b1".
AppState sample_state(const std::string& base_url) {
  AppState state;
  state.sync = {.base_url = base_url,
                .token = "  tok-77 ",
                .last_ping = "2026-01-01 08:00 UTC",
                .last_error = "ancienne erreur",
                .last_sync = "2026-01-02 08:00 UTC"};
  state.biens = {{.id = "b1",
                  .nom = "Studio Gare",
                  .type_bien = "Appartement",
                  .adresse = "3 rue Verte",
                  .ville = "Lyon",
                  .code_postal = "69003",
                  .surface = 24.5,
                  .prix_achat = 98000,
                  .credit_mensualite = 410,
                  .notes = ""}};
  state.locataires = {{.id = "l1",
                       .bien_id = "b1",
                       .nom = "Léa Martin",
                       .email = "lea@example.org",
                       .loyer = 560,
                       .charges = 40,
                       .actif = true}};
  state.paiements = {{.id = "p1",
                      .bien_id = "b1",
                      .locataire_id = "l1",
                      .mois = 2,
                      .annee = 2026,
                      .montant = 600,
                      .statut = "paye"}};
  state.charges = {
      {.id = "c1", .bien_id = "b1", .categorie = "taxe", .libelle = "Foncière", .montant = 720}};
  state.chat = {{.role = "user", .text = "Bonjour"}};
  return state;
}

// Runs the real commands against the shared local site through a real curl connector. Each test
// calls start, then call, then compares memory, the state file and the requests the server
// recorded.
class SiteCommands : public command_test::CommandFixture {
 protected:
  // connector_ is a member, so it is already built when the constructor body hands it to the base
  // fixture.
  SiteCommands() { use_connector(connector_); }

  // Puts the workspace in Held, the sample one unless given; writes nothing.
  void start(std::optional<AppState> state = std::nullopt) {
    // initial_ keeps the starting state so tests derive their expectations from a copy of it.
    initial_ = state ? std::move(*state) : sample_state(server_.url());
    start_with(initial_);
  }

  // nullopt means no state file was written, which is how tests prove a command saved nothing.
  std::optional<std::string> state_file() const { return command_test::read_bytes(state_path()); }

  // Renders a state the way commands answer it, with the fixture's clock, so an answer can be
  // compared with the view of the expected state.
  json::Value view(const AppState& state) const { return commands::workspace_view(state, clock); }

  // One server serves every test; reply sets what it answers and requests shows what reached it.
  SiteServer& server_ = site_test::shared_server();
  https::CurlConnector connector_;
  AppState initial_;
};

// A successful ping hands back the site's JSON as is and sends only the trimmed token. It also
// stamps last_ping, empties last_error and writes that state to disk.
TEST_F(SiteCommands, PingStampsEmptiesTheErrorSavesAndHandsBackTheReply) {
  start();
  server_.reply(200, R"({"contract":"2026-08-immo-desktop-1","ok":true})");

  auto answer = call("ping_site");

  ASSERT_TRUE(answer.has_value()) << answer.error();
  // The answer is compared as a parsed value, so key order in the reply text does not matter.
  EXPECT_EQ(*answer, *json::parse(R"({"contract":"2026-08-immo-desktop-1","ok":true})"));
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].path, "/api/desktop/immo/ping");
  EXPECT_EQ(requests[0].header("x-lumera-desktop-token"), std::vector<std::string>{"tok-77"});
  AppState expected = initial_;
  expected.sync.last_ping = stamp;
  expected.sync.last_error = "";
  EXPECT_EQ(memory(), expected);
  EXPECT_EQ(state_file(), command_test::file_text(expected));
}

// Push sends biens, charges, locataires and paiements, but neither sync nor chat. Keys come out
// sorted, money and surface fields are written as doubles with ".0", and mois and annee stay
// integers.
TEST_F(SiteCommands, PushSendsTheFourListsAndStampsTheSync) {
  start();
  server_.reply(200, R"({"stored":4})");

  auto answer = call("push_snapshot");

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, *json::parse(R"({"stored":4})"));
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/desktop/immo/snapshot");
  EXPECT_EQ(
      requests[0].body,
      R"({"biens":[{"adresse":"3 rue Verte","code_postal":"69003","credit_mensualite":410.0,)"
      R"("id":"b1","nom":"Studio Gare","notes":"","prix_achat":98000.0,"surface":24.5,)"
      R"("type_bien":"Appartement","ville":"Lyon"}],)"
      R"("charges":[{"bien_id":"b1","categorie":"taxe","id":"c1","libelle":"Foncière",)"
      R"("montant":720.0}],)"
      R"("locataires":[{"actif":true,"bien_id":"b1","charges":40.0,"email":"lea@example.org",)"
      R"("id":"l1","loyer":560.0,"nom":"Léa Martin"}],)"
      R"("paiements":[{"annee":2026,"bien_id":"b1","id":"p1","locataire_id":"l1","mois":2,)"
      R"("montant":600.0,"statut":"paye"}]})");
  AppState expected = initial_;
  // Push stamps last_sync, not last_ping.
  expected.sync.last_sync = stamp;
  expected.sync.last_error = "";
  EXPECT_EQ(memory(), expected);
  EXPECT_EQ(state_file(), command_test::file_text(expected));
}

// Empty lists still appear as empty arrays rather than being left out.
TEST_F(SiteCommands, PushSendsEmptyListsAsEmptyArrays) {
  AppState empty;
  empty.sync.base_url = server_.url();
  empty.sync.token = "tok";
  start(empty);

  ASSERT_TRUE(call("push_snapshot").has_value());

  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"({"biens":[],"charges":[],"locataires":[],"paiements":[]})");
}

// One failing command. token is stored before the call, and status and body are what the site
// answers. text is both the expected error and the expected last_error. sent says whether any
// request reaches the site.
struct RecordedFailure {
  const char* name;
  const char* command;
  const char* token;
  int status;
  const char* body;
  const char* text;
  bool sent;
};

// A blank token fails before anything is sent, yet it is recorded like the others; an unparsable
// body with status 200 also counts as a failure.
const RecordedFailure recorded_failures[] = {
    {"PingRefused", "ping_site", "tok", 500, "panne", "Site HTTP 500 Internal Server Error: panne",
     true},
    {"PingBlankToken", "ping_site", " \t ", 200, "{}",
     "Token desktop manquant. Collez-le dans Sync.", false},
    {"PushUnauthorized", "push_snapshot", "tok", 401, "", "Site HTTP 401 Unauthorized: ", true},
    {"PushUnreadable", "push_snapshot", "tok", 200, "ok", "JSON: expected value at line 1 column 1",
     true},
};

class RecordedSiteFailure : public SiteCommands,
                            public testing::WithParamInterface<RecordedFailure> {};

// A failed ping or push changes only last_error, leaving last_ping and last_sync as they were, and
// still saves the state.
TEST_P(RecordedSiteFailure, IsStoredInLastErrorSavedAndAnswered) {
  AppState state = sample_state(server_.url());
  state.sync.token = GetParam().token;
  start(state);
  server_.reply(GetParam().status, GetParam().body);

  auto answer = call(GetParam().command);

  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), GetParam().text);
  EXPECT_EQ(server_.requests().size(), GetParam().sent ? 1u : 0u);
  AppState expected = initial_;
  expected.sync.last_error = GetParam().text;
  EXPECT_EQ(memory(), expected);
  EXPECT_EQ(state_file(), command_test::file_text(expected));
}

INSTANTIATE_TEST_SUITE_P(Site, RecordedSiteFailure, testing::ValuesIn(recorded_failures),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike ping and push, a failed pull neither records last_error nor writes the file.
TEST_F(SiteCommands, PullFailureStoresNothingAndWritesNothing) {
  start();
  server_.reply(503, "maintenance");

  auto answer = call("pull_snapshot");

  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Site HTTP 503 Service Unavailable: maintenance");
  EXPECT_EQ(memory(), initial_);
  EXPECT_EQ(state_file(), std::nullopt);
}

// When empty is true the lists are ignored. Nothing is replaced, last_sync is not stamped, and the
// answer is the view of the unchanged state.
TEST_F(SiteCommands, PullOfAnEmptySnapshotChangesNothing) {
  start();
  server_.reply(200, R"({"empty":true,"biens":[],"locataires":[],"paiements":[],"charges":[]})");

  auto answer = call("pull_snapshot");

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, view(initial_));
  EXPECT_EQ(server_.requests().at(0).path, "/api/desktop/immo/snapshot");
  EXPECT_EQ(server_.requests().at(0).method, "GET");
  EXPECT_EQ(memory(), initial_);
  EXPECT_EQ(state_file(), std::nullopt);
}

// These are the records the JSON texts below must read into. Aggregate order follows the fields,
// so 80 is surface and 900 is loyer. Members absent from the JSON come back as empty text, zero or
// false.
const workspace::Bien pulled_bien{"b9", "Maison Sud", "", "", "", "", 80, 0, 0, ""};
const workspace::Locataire pulled_locataire{"l9", "b9", "Paul", "", 900, 0, false};
const workspace::Paiement pulled_paiement{"p9", "b9", "l9", 3, 2026, 900, ""};
const workspace::Charge pulled_charge{"c9", "b9", "", "", 1200};

constexpr const char* bien_json = R"({"id":"b9","nom":"Maison Sud","surface":80})";
constexpr const char* locataire_json = R"({"id":"l9","bien_id":"b9","nom":"Paul","loyer":900})";
constexpr const char* paiement_json =
    R"({"id":"p9","bien_id":"b9","locataire_id":"l9","mois":3,"annee":2026,"montant":900})";
constexpr const char* charge_json = R"({"id":"c9","bien_id":"b9","montant":1200})";

// What becomes of one workspace list.
enum class Outcome { kept, pulled, emptied };
using enum Outcome;

// The expected fate of each of the four lists for one reply text.
struct PullCase {
  const char* name;
  std::string reply;
  Outcome biens, locataires, paiements, charges;
};

// Pastes the parts into an object text; extra must end with a comma when it is not empty. For
// example, snapshot("", "[]", "[]", "[]", "[]") gives
// {"biens":[],"locataires":[],"paiements":[],"charges":[]}.
std::string snapshot(const std::string& extra, const std::string& biens,
                     const std::string& locataires, const std::string& paiements,
                     const std::string& charges) {
  return "{" + extra + "\"biens\":" + biens + ",\"locataires\":" + locataires +
         ",\"paiements\":" + paiements + ",\"charges\":" + charges + "}";
}

// One-element arrays, each holding one record's JSON.
const std::string b = std::string("[") + bien_json + "]";
const std::string l = std::string("[") + locataire_json + "]";
const std::string p = std::string("[") + paiement_json + "]";
const std::string c = std::string("[") + charge_json + "]";

// A list is replaced only by an array whose every element reads as a record. Null, a missing
// member, a non-object element or a single incomplete paiement keeps the whole list. An empty
// array clears locataires, paiements and charges but keeps biens. Only a boolean true empty
// counts, so "true" and 1 are ignored. A reply that is not an object keeps everything.
const PullCase pulls[] = {
    {"AllFourLists", snapshot("", b, l, p, c), pulled, pulled, pulled, pulled},
    {"EmptyAsString", snapshot(R"("empty":"true",)", b, l, p, c), pulled, pulled, pulled, pulled},
    {"EmptyAsOne", snapshot(R"("empty":1,)", b, l, p, c), pulled, pulled, pulled, pulled},
    {"EmptyFalse", snapshot(R"("empty":false,)", b, l, p, c), pulled, pulled, pulled, pulled},
    {"FourEmptyArrays", snapshot("", "[]", "[]", "[]", "[]"), kept, emptied, emptied, emptied},
    {"ChargesNull", snapshot("", b, l, p, "null"), pulled, pulled, pulled, kept},
    {"ChargesEmpty", snapshot("", b, l, p, "[]"), pulled, pulled, pulled, emptied},
    {"OnePaiementWithoutMois",
     snapshot("", b, l, std::string("[") + paiement_json + R"(,{"id":"p10","bien_id":"b9"}])", c),
     pulled, pulled, kept, pulled},
    {"BienNotAnObject", snapshot("", "[1]", l, p, c), kept, pulled, pulled, pulled},
    {"LocatairesMissing", R"({"biens":)" + b + R"(,"paiements":)" + p + R"(,"charges":)" + c + "}",
     pulled, kept, pulled, pulled},
    {"NoMembers", "{}", kept, kept, kept, kept},
    {"ArrayReply", "[" + std::string(bien_json) + "]", kept, kept, kept, kept},
};

// kept leaves the list untouched.
template <class Record>
void apply(Outcome outcome, std::vector<Record>& list, const Record& pulled_record) {
  if (outcome == pulled)
    list = {pulled_record};
  if (outcome == emptied)
    list.clear();
}

class Pull : public SiteCommands, public testing::WithParamInterface<PullCase> {};

// Whatever each list's fate, last_sync is stamped and the state saved, even when nothing was
// replaced, as in "NoMembers" and "ArrayReply". The answer is the view of the new state.
TEST_P(Pull, ReplacesEachReadableListStampsAndSaves) {
  start();
  server_.reply(200, GetParam().reply);

  auto answer = call("pull_snapshot");

  ASSERT_TRUE(answer.has_value()) << answer.error();
  AppState expected = initial_;
  apply(GetParam().biens, expected.biens, pulled_bien);
  apply(GetParam().locataires, expected.locataires, pulled_locataire);
  apply(GetParam().paiements, expected.paiements, pulled_paiement);
  apply(GetParam().charges, expected.charges, pulled_charge);
  expected.sync.last_sync = stamp;
  EXPECT_EQ(memory(), expected);
  EXPECT_EQ(state_file(), command_test::file_text(expected));
  EXPECT_EQ(*answer, view(expected));
}

INSTANTIATE_TEST_SUITE_P(Site, Pull, testing::ValuesIn(pulls),
                         [](const auto& info) { return std::string(info.param.name); });

// The message counts as blank when only spaces, tabs and U+00A0 remain, so trimming also removes
// that non-breaking space. The command fails before any request is sent or any state changes.
TEST_F(SiteCommands, AskWithABlankMessageSendsAndStoresNothing) {
  start();
  auto answer = call("ask_orvelle", R"({"message":" \t\u00a0 "})");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Message vide");
  EXPECT_TRUE(server_.requests().empty());
  EXPECT_EQ(memory(), initial_);
  EXPECT_EQ(state_file(), std::nullopt);
}

// The message is trimmed at both ends, both in the request and in the chat. The portfolio sent is
// computed from the state before the new turn. The user turn, then the reply turn, are appended.
// Reply members other than response are left out of the answer.
TEST_F(SiteCommands, AskSendsTheTrimmedMessageWithThePortfolioAndRecordsBothTurns) {
  start();
  server_.reply(200, R"({"response":"Deux loyers manquent.","extra":1})");

  auto answer = call("ask_orvelle", R"({"message":"  Où en sont les loyers ?\n"})");

  ASSERT_TRUE(answer.has_value()) << answer.error();
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].path, "/api/desktop/immo/orvelle/chat");
  json::Value sent_portfolio = commands::portfolio_summary(initial_, clock);
  EXPECT_EQ(json::parse(requests[0].body),
            json::Value(json::Object{
                {"context", json::Object{{"title", "Lumerand Desktop"}, {"url", "/desktop"}}},
                {"message", "Où en sont les loyers ?"},
                {"portfolio", sent_portfolio},
                {"session_id", "desktop-immo"},
            }));
  AppState expected = initial_;
  expected.chat.push_back({"user", "Où en sont les loyers ?"});
  expected.chat.push_back({"orvelle", "Deux loyers manquent."});
  EXPECT_EQ(memory(), expected);
  EXPECT_EQ(state_file(), command_test::file_text(expected));
  EXPECT_EQ(*answer, json::Value(json::Object{{"response", "Deux loyers manquent."},
                                              {"workspace", view(expected)}}));
}

struct AnswerCase {
  const char* name;
  const char* reply;
  const char* answer;
};

// Only a string response is taken as is, even an empty one. A number, null, a missing member or a
// reply that is not an object becomes the fixed text, which is also stored as the reply turn.
const AnswerCase answers[] = {
    {"EmptyString", R"({"response":""})", ""},
    {"Number", R"({"response":42})", "Orvelle n'a rien renvoyé."},
    {"EmptyObject", "{}", "Orvelle n'a rien renvoyé."},
    {"NullResponse", R"({"response":null})", "Orvelle n'a rien renvoyé."},
    {"BareString", R"("bonjour")", "Orvelle n'a rien renvoyé."},
};

class OrvelleAnswer : public SiteCommands, public testing::WithParamInterface<AnswerCase> {};

TEST_P(OrvelleAnswer, IsTheStringResponseOrTheFixedText) {
  start();
  server_.reply(200, GetParam().reply);

  auto answer = call("ask_orvelle", R"({"message":"Bilan ?"})");

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer->find("response"), json::Value(GetParam().answer));
  AppState expected = initial_;
  expected.chat.push_back({"user", "Bilan ?"});
  expected.chat.push_back({"orvelle", GetParam().answer});
  EXPECT_EQ(memory(), expected);
  EXPECT_EQ(state_file(), command_test::file_text(expected));
}

INSTANTIATE_TEST_SUITE_P(Site, OrvelleAnswer, testing::ValuesIn(answers),
                         [](const auto& info) { return std::string(info.param.name); });

// closed_port gives a port with nothing listening, and the base URL's trailing slash is removed in
// the error text. The ask still succeeds: the answer is a local brief, and the network error lands
// in last_error.
TEST_F(SiteCommands, AskWhenTheSiteIsUnreachableAnswersTheLocalBrief) {
  const std::string base = "http://127.0.0.1:" + std::to_string(site_test::closed_port());
  start(sample_state(base + "/"));

  auto answer = call("ask_orvelle", R"({"message":"Bilan ?"})");

  ASSERT_TRUE(answer.has_value()) << answer.error();
  AppState expected = initial_;
  expected.chat.push_back({"user", "Bilan ?"});
  // The brief is computed from the state that already holds the user turn, the same state the
  // command briefs.
  const std::string brief = commands::local_brief(expected, clock);
  expected.chat.push_back({"orvelle", brief});
  expected.sync.last_error =
      "Réseau: error sending request for url (" + base + "/api/desktop/immo/orvelle/chat)";
  EXPECT_EQ(memory(), expected);
  EXPECT_EQ(state_file(), command_test::file_text(expected));
  EXPECT_EQ(*answer, json::Value(json::Object{{"response", brief}, {"workspace", view(expected)}}));
}

// fetch_brief passes the site's reply through and touches neither memory nor the file, so
// last_ping stays as it was.
TEST_F(SiteCommands, FetchBriefHandsBackTheSiteReplyAndWritesNothing) {
  start();
  server_.reply(200, R"({"summary":"du site","success":true})");

  auto answer = call("fetch_brief");

  ASSERT_TRUE(answer.has_value()) << answer.error();
  EXPECT_EQ(*answer, *json::parse(R"({"summary":"du site","success":true})"));
  EXPECT_EQ(server_.requests().at(0).path, "/api/desktop/immo/orvelle/cockpit");
  EXPECT_EQ(memory(), initial_);
  EXPECT_EQ(state_file(), std::nullopt);
}

// The empty token fails before sending, while "tok" meets a 500; both give the offline brief built
// from the starting state. start resets the workspace on each pass of the loop.
TEST_F(SiteCommands, FetchBriefFallsBackToTheOfflineBriefOnAnyFailure) {
  for (const char* token : {"", "tok"}) {
    AppState state = sample_state(server_.url());
    state.sync.token = token;
    start(state);
    server_.reply(500, "panne");

    auto answer = call("fetch_brief");

    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(*answer, json::Value(json::Object{
                           {"next_action", commands::next_action_code(initial_, clock)},
                           {"offline", true},
                           {"success", true},
                           {"summary", commands::local_brief(initial_, clock)},
                       }));
    EXPECT_EQ(memory(), initial_);
    EXPECT_EQ(state_file(), std::nullopt);
  }
}

// A regular file where the data directory's parent should be makes every save fail.
class FailingSave : public SiteCommands {
 protected:
  // setenv's last argument 1 replaces any APPDATA already set, so the data directory path runs
  // through the "blocked" file.
  FailingSave() {
    std::ofstream(root() / "blocked") << "x";
    setenv("APPDATA", (root() / "blocked").c_str(), 1);
  }
  // Gets the exact text a save fails with under this setup, using its own MemorySecretStore so the
  // fixture's store is left alone. It returns an empty string if the save succeeds, after the
  // EXPECT has already failed.
  std::string save_error() {
    secrets::MemorySecretStore other;
    auto saved = workspace::save_state(AppState{}, other);
    EXPECT_FALSE(saved.has_value());
    return saved ? "" : saved.error();
  }
};

// Each command's answer is replaced by the save error, yet memory keeps every change: ping's
// stamp, both chat turns and push's last_error. The first reply serves both ping and the ask, as
// the "Oui." turn shows. The 500 set afterwards makes push fail, so last_sync stays unstamped.
TEST_F(FailingSave, ReplacesTheResultAndKeepsTheChangeInMemory) {
  start();
  server_.reply(200, R"({"response":"Oui."})");
  const std::string text = save_error();

  auto pinged = call("ping_site");
  auto asked = call("ask_orvelle", R"({"message":"Alors ?"})");
  server_.reply(500, "panne");
  auto pushed = call("push_snapshot");

  for (const auto* answer : {&pinged, &asked, &pushed}) {
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error(), text);
  }
  AppState expected = initial_;
  expected.sync.last_ping = stamp;
  expected.sync.last_error = "Site HTTP 500 Internal Server Error: panne";
  expected.chat.push_back({"user", "Alors ?"});
  expected.chat.push_back({"orvelle", "Oui."});
  EXPECT_EQ(memory(), expected);
}

}  // namespace
