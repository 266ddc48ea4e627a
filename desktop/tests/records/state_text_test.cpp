// The state file's text: its exact layout, reading it back, and the whole-file rules.
#include "lib/workspace/state_text.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "lib/context/site_origin.hpp"
#include "support/damaged_text.hpp"

namespace {

using namespace workspace;

// The sample covers string escapes (quote, tab, newline, a raw DEL byte, a control byte, \r\n),
// floats written in exponent form, tiny floats and a negative zero, and the extreme values of the
// u32 mois and the i32 annee.
AppState sample_workspace() {
  AppState state;
  state.sync = {"https://exemple.fr", "", "2024-06-01 10:00 UTC",
                "Site HTTP 401 Unauthorized: \"non\"", ""};
  state.biens = {
      {"b1", "T2 \"Centre\"", "appartement", "1 rue de l'Église\tBât A", "Lyon", "69001", 45.0,
       1e16, 0.1, "ligne 1\nligne 2 € \x7f \x01 fin"},
      {"b2", "Studio", "", "", "", "", 0.00001, 1e-6, -0.0, ""},
  };
  state.locataires = {{"l1", "b1", "Léa", "lea@example.org", 650.0, 50.0, true}};
  state.paiements = {
      {"p1", "b1", "l1", 6, 2024, 700.0, "paye"},
      {"p2", "b1", "l1", 4294967295u, -2147483647 - 1, 1234.56, ""},
  };
  state.chat = {{"user", "Bonjour"}, {"orvelle", "Réponse\r\n"}};
  return state;
}

const char* const sample_text =
    "{\n"
    "  \"sync\": {\n"
    "    \"base_url\": \"https://exemple.fr\",\n"
    "    \"token\": \"\",\n"
    "    \"last_ping\": \"2024-06-01 10:00 UTC\",\n"
    "    \"last_error\": \"Site HTTP 401 Unauthorized: \\\"non\\\"\",\n"
    "    \"last_sync\": \"\"\n"
    "  },\n"
    "  \"biens\": [\n"
    "    {\n"
    "      \"id\": \"b1\",\n"
    "      \"nom\": \"T2 \\\"Centre\\\"\",\n"
    "      \"type_bien\": \"appartement\",\n"
    "      \"adresse\": \"1 rue de l'Église\\tBât A\",\n"
    "      \"ville\": \"Lyon\",\n"
    "      \"code_postal\": \"69001\",\n"
    "      \"surface\": 45.0,\n"
    "      \"prix_achat\": 1e+16,\n"
    "      \"credit_mensualite\": 0.1,\n"
    "      \"notes\": \"ligne 1\\nligne 2 € \x7f \\u0001 fin\"\n"
    "    },\n"
    "    {\n"
    "      \"id\": \"b2\",\n"
    "      \"nom\": \"Studio\",\n"
    "      \"type_bien\": \"\",\n"
    "      \"adresse\": \"\",\n"
    "      \"ville\": \"\",\n"
    "      \"code_postal\": \"\",\n"
    "      \"surface\": 0.00001,\n"
    "      \"prix_achat\": 1e-6,\n"
    "      \"credit_mensualite\": -0.0,\n"
    "      \"notes\": \"\"\n"
    "    }\n"
    "  ],\n"
    "  \"locataires\": [\n"
    "    {\n"
    "      \"id\": \"l1\",\n"
    "      \"bien_id\": \"b1\",\n"
    "      \"nom\": \"Léa\",\n"
    "      \"email\": \"lea@example.org\",\n"
    "      \"loyer\": 650.0,\n"
    "      \"charges\": 50.0,\n"
    "      \"actif\": true\n"
    "    }\n"
    "  ],\n"
    "  \"paiements\": [\n"
    "    {\n"
    "      \"id\": \"p1\",\n"
    "      \"bien_id\": \"b1\",\n"
    "      \"locataire_id\": \"l1\",\n"
    "      \"mois\": 6,\n"
    "      \"annee\": 2024,\n"
    "      \"montant\": 700.0,\n"
    "      \"statut\": \"paye\"\n"
    "    },\n"
    "    {\n"
    "      \"id\": \"p2\",\n"
    "      \"bien_id\": \"b1\",\n"
    "      \"locataire_id\": \"l1\",\n"
    "      \"mois\": 4294967295,\n"
    "      \"annee\": -2147483648,\n"
    "      \"montant\": 1234.56,\n"
    "      \"statut\": \"\"\n"
    "    }\n"
    "  ],\n"
    "  \"charges\": [],\n"
    "  \"chat\": [\n"
    "    {\n"
    "      \"role\": \"user\",\n"
    "      \"text\": \"Bonjour\"\n"
    "    },\n"
    "    {\n"
    "      \"role\": \"orvelle\",\n"
    "      \"text\": \"Réponse\\r\\n\"\n"
    "    }\n"
    "  ]\n"
    "}";

TEST(StateFileText, WritesTheExactLayout) {
  EXPECT_EQ(write_app_state_file(sample_workspace()), sample_text);
}

TEST(StateFileText, ReadsBackEqual) {
  auto state = read_app_state_file(sample_text);
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_EQ(*state, sample_workspace());
  // -0.0 compares equal to 0.0, so only signbit shows whether the sign survived the round trip.
  EXPECT_TRUE(std::signbit(state->biens[1].credit_mensualite));
}

// An empty workspace's base_url is context::default_site_origin. On reading, only sync is
// required. It may be an empty object or array, the whole state may be an array holding just sync,
// and leading whitespace is allowed.
TEST(StateFileText, DefaultWorkspace) {
  const std::string expected = std::string(
                                   "{\n"
                                   "  \"sync\": {\n"
                                   "    \"base_url\": \"") +
                               context::default_site_origin +
                               "\",\n"
                               "    \"token\": \"\",\n"
                               "    \"last_ping\": \"\",\n"
                               "    \"last_error\": \"\",\n"
                               "    \"last_sync\": \"\"\n"
                               "  },\n"
                               "  \"biens\": [],\n"
                               "  \"locataires\": [],\n"
                               "  \"paiements\": [],\n"
                               "  \"charges\": [],\n"
                               "  \"chat\": []\n"
                               "}";
  EXPECT_EQ(write_app_state_file(AppState{}), expected);
  for (const char* text : {"{\"sync\": {}}", "[{}]", "{\"sync\":[]}", " \r\n\t{\"sync\":{}}\n"}) {
    auto state = read_app_state_file(text);
    ASSERT_TRUE(state.has_value()) << text << ": " << state.error();
    EXPECT_EQ(*state, AppState{}) << text;
  }
}

// NaN has no JSON form: it is written null, which no float field accepts back.
TEST(StateFileText, NanIsWrittenNullAndRefusedOnReading) {
  AppState state;
  state.biens = {{"b", "n", "", "", "", "", std::numeric_limits<double>::quiet_NaN(), 0, 0, ""}};
  const std::string text = write_app_state_file(state);
  EXPECT_NE(text.find("      \"surface\": null,\n"), std::string::npos) << text;
  auto back = read_app_state_file(text);
  ASSERT_FALSE(back.has_value());
  EXPECT_EQ(back.error(), "invalid type: null, expected f64 at line 17 column 21");
}

// An empty base_url stays empty; only an absent base_url takes the default. The array form fills
// fields in order, so ["u","t"] sets base_url and token.
TEST(StateFileText, SyncFieldsTakeTheirDefaultsOnlyWhenAbsent) {
  auto empty_url = read_app_state_file(R"({"sync":{"base_url":"","token":"t"}})");
  ASSERT_TRUE(empty_url.has_value()) << empty_url.error();
  EXPECT_EQ(empty_url->sync, (SyncState{"", "t", "", "", ""}));
  auto positional = read_app_state_file(R"({"sync":["u","t"]})");
  ASSERT_TRUE(positional.has_value()) << positional.error();
  EXPECT_EQ(positional->sync, (SyncState{"u", "t", "", "", ""}));
  auto from_default = read_app_state_file(R"({"sync":{"token":"t"}})");
  ASSERT_TRUE(from_default.has_value()) << from_default.error();
  EXPECT_EQ(from_default->sync.base_url, context::default_site_origin);
}

TEST(StateFileText, AnUnknownMemberIsSkippedWhateverItsDepth) {
  // Unknown members are skipped even at 100000 levels of nesting, and the unknown key "x" may
  // repeat. An unclosed skip fails at the end of the text: the prefix `{"sync":{},"x":` is 15
  // characters, plus 100000 brackets, giving column 100015.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto state = read_app_state_file("{\"sync\":{},\"x\":" + deep +
                                   ",\"biens\":[{\"id\":\"b\",\"nom\":\"n\",\"y\":" + deep +
                                   "}],\"x\":{\"a\":[{\"b\":\"\\u00e9\"}]}}");
  ASSERT_TRUE(state.has_value()) << state.error();
  ASSERT_EQ(state->biens.size(), 1u);
  EXPECT_EQ(state->biens[0].nom, "n");

  auto open = read_app_state_file("{\"sync\":{},\"x\":" + std::string(100000, '['));
  ASSERT_FALSE(open.has_value());
  EXPECT_EQ(open.error(), "EOF while parsing a list at line 1 column 100015");
}

// Texts close to our own layout but not quite it: members out of order,
// repeated, unknown, or keys spelt with escapes.
TEST(StateFileText, MembersOutOfOurOrderReadTheSame) {
  const std::string text =
      "{\n  \"sync\": {},\n  \"charges\": [\n    {\n      \"montant\": 5,\n"
      "      \"i\\u0064\": \"c\",\n      \"bien\": 1,\n      \"bien_id\": \"b\",\n"
      "      \"id_\": [],\n      \"libelle\": \"L\"\n    }\n  ]\n}";
  auto state = read_app_state_file(text);
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_EQ(state->charges, (std::vector<Charge>{{"c", "b", "", "L", 5.0}}));
}

TEST(StateFileText, RepeatedMemberInOurLayoutIsRefused) {
  AppState state;
  state.charges = {{"c", "b", "copro", "Syndic", 1200.0}};
  std::string text = write_app_state_file(state);
  // Give `id` again after `bien_id`, where the next member would be `categorie`.
  const std::string after = "\"bien_id\": \"b\",\n";
  text.insert(text.find(after) + after.size(), "      \"id\": \"c\",\n");
  auto back = read_app_state_file(text);
  ASSERT_FALSE(back.has_value());
  EXPECT_EQ(back.error(), "duplicate field `id` at line 16 column 10");
}

// Damaged files: whatever the bytes, reading ends with a record or a
// message, and a record that reads writes back to a text that reads equal.
TEST(StateFileText, DamagedFilesFailCleanlyOrRoundTrip) {
  // A fixed seed makes the 20000 damaged texts the same on every run. Each round applies at most 4
  // edits, erases at most 8 bytes at a time and inserts bytes from the given set.
  test_support::expect_damage_fails_cleanly_or_round_trips(
      sample_text,
      {.seed = 5,
       .rounds = 20000,
       .most_edits = 4,
       .longest_erase = 8,
       .bytes = "{}[],:\"\\ \n0123456789-+.eEtrufalsn\x01\x7f\xc3\xa9\xff"},
      [](const std::string& text) { return read_app_state_file(text); },
      [](const AppState& state) { return write_app_state_file(state); });
}

// Amounts in a file take a quicker road than from_chars; both must agree.
TEST(StateFileText, AmountsReadAsFromCharsReadsThem) {
  std::mt19937_64 random(3);
  // Each amount is a random number of up to 18 digits, cut to a random length, with a dot
  // sometimes inserted after at least one digit. A trailing dot gets a "5" so the text stays a
  // valid JSON number. The bit patterns are compared, so the two readers must give the very same
  // double, not just equal ones.
  for (int round = 0; round < 100000; ++round) {
    std::string amount = std::to_string(random() % 1000000000000000000ULL);
    amount.resize(1 + random() % amount.size());
    if (random() % 2)
      amount.insert(1 + random() % amount.size(), ".");
    if (amount.back() == '.')
      amount += "5";
    const std::string text =
        R"({"sync":{},"biens":[{"id":"b","nom":"n","surface":)" + amount + "}]}";
    double expected = 0.0;
    std::from_chars(amount.data(), amount.data() + amount.size(), expected);
    auto state = read_app_state_file(text);
    ASSERT_TRUE(state.has_value()) << text << ": " << state.error();
    ASSERT_EQ(std::bit_cast<std::uint64_t>(state->biens[0].surface),
              std::bit_cast<std::uint64_t>(expected))
        << amount;
  }
}

struct FileCase {
  const char* name;
  std::string text;
  const char* error;
};

class StateFileRefusal : public testing::TestWithParam<FileCase> {};

TEST_P(StateFileRefusal, GivesTheMessageWithItsPosition) {
  auto state = read_app_state_file(GetParam().text);
  ASSERT_FALSE(state.has_value());
  EXPECT_EQ(state.error(), GetParam().error);
}

const FileCase file_cases[] = {
    {"Empty", "", "EOF while parsing a value at line 1 column 0"},
    {"NoSync", "{}", "missing field `sync` at line 1 column 2"},
    {"EmptyArray", "[]",
     "invalid length 0, expected struct AppState with 6 elements at line 1 column 2"},
    {"NotAnObject", "\"state\"",
     "invalid type: string \"state\", expected struct AppState at line 1 column 7"},
    {"SyncNull", R"({"sync":null})",
     "invalid type: null, expected struct SyncState at line 1 column 12"},
    {"ListNull", R"({"sync":{},"biens":null})",
     "invalid type: null, expected a sequence at line 1 column 23"},
    {"ListObject", R"({"sync":{},"chat":{}})",
     "invalid type: map, expected a sequence at line 1 column 18"},
    {"DuplicateSync", R"({"sync":{},"sync":{}})", "duplicate field `sync` at line 1 column 17"},
    {"DuplicateInSync", R"({"sync":{"token":"","token":""}})",
     "duplicate field `token` at line 1 column 27"},
    {"ArrayTooLong", "[{},[],[],[],[],[],1]", "trailing characters at line 1 column 20"},
    {"TrailingText", "{\"sync\":{}} x", "trailing characters at line 1 column 13"},
    {"SecondValue", "{\"sync\":{}}\n{}", "trailing characters at line 2 column 1"},
    {"NumberOutOfRange", R"({"sync":{},"biens":[{"id":"b","nom":"n","surface":1e999}]})",
     "number out of range at line 1 column 55"},
    {"OpenString", R"({"sync":{"token":"a})", "EOF while parsing a string at line 1 column 20"},
    {"Truncated", R"({"sync":{},"biens":[{"id":"b","nom":"n"})",
     "EOF while parsing a list at line 1 column 40"},
    {"ElementMissingField", "{\n  \"sync\": {},\n  \"biens\": [\n    {\"id\": \"b\"}\n  ]\n}",
     "missing field `nom` at line 4 column 15"},
    {"ThirdTenantFails",
     R"({"sync":{},"locataires":[{"id":"1","bien_id":"b","nom":"A"},{"id":"2","bien_id":"b","nom":"B"},{"id":"3","bien_id":"b"}]})",
     "missing field `nom` at line 1 column 119"},
    {"ChatTurnShort", R"({"sync":{},"chat":[["user"]]})",
     "invalid length 1, expected struct ChatTurn with 2 elements at line 1 column 27"},
    {"SkippedValueMalformed", R"({"sync":{},"x":[1 2]})",
     "expected `,` or `]` at line 1 column 19"},
    {"SkippedTrailingComma", R"({"sync":{},"x":{"a":1,}})", "trailing comma at line 1 column 23"},
};

INSTANTIATE_TEST_SUITE_P(Texts, StateFileRefusal, testing::ValuesIn(file_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A one-record writer starts at the writer's current depth, so inside the outer array the charge's
// braces get two spaces and its members four.
TEST(StateFileText, WritersOfOneRecordUseTheCurrentLevel) {
  std::string text;
  json::PrettyWriter out(text);
  out.begin_array();
  write_charge_file({"c", "b", "copro", "Syndic", 1200.0}, out);
  out.end_array();
  EXPECT_EQ(text,
            "[\n"
            "  {\n"
            "    \"id\": \"c\",\n"
            "    \"bien_id\": \"b\",\n"
            "    \"categorie\": \"copro\",\n"
            "    \"libelle\": \"Syndic\",\n"
            "    \"montant\": 1200.0\n"
            "  }\n"
            "]");
}

// Indices follow the state-file field order, for example chat is the sixth AppState member, index
// 5. Only an exact, case-sensitive key matches: "Nom", "nom " and prefixes or extensions of "nom"
// give nullopt.
TEST(StateFileText, KeyMatchersAreExactAndCaseSensitive) {
  EXPECT_EQ(app_state_field_index("chat"), 5u);
  EXPECT_EQ(sync_state_field_index("last_sync"), 4u);
  EXPECT_EQ(bien_field_index("notes"), 9u);
  EXPECT_EQ(locataire_field_index("actif"), 6u);
  EXPECT_EQ(paiement_field_index("statut"), 6u);
  EXPECT_EQ(charge_field_index("montant"), 4u);
  for (const char* other : {"Nom", "nom ", "", "no", "nomm"})
    EXPECT_EQ(bien_field_index(other), std::nullopt) << other;
}

}  // namespace
