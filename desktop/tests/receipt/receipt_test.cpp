/*
 * Tests exporting one payment as a receipt text file through commands::export_quittance, and the
 * two-decimal amount formatter it relies on. The Receipt fixture wraps each AppState in a fresh
 * commands::Held and passes Services built from an in-memory secret store, a clock fixed at the
 * system_clock epoch, and a connector that can never build a client. Parameterised cases fix both
 * the file name, derived from the payment's year, month and a cut of its id, and the exact text
 * built by receipt(). Further tests cover re-export onto the same file, an unknown id, failing
 * file-system steps and a lock poisoned by an earlier exception.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "lib/commands/commands.hpp"
#include "lib/commands/receipt.hpp"
#include "platform/https/client.hpp"
#include "platform/secrets/memory_secret_store.hpp"
#include "state_file/data_dir_fixture.hpp"

namespace {

using namespace state_test;
using workspace::AppState;
using workspace::Paiement;

// Every build call returns the error "builder error", so any path that asks for an HTTPS client
// gets an error instead of a client.
class NoConnector final : public https::Connector {
 public:
  std::expected<std::unique_ptr<https::Client>, std::string> build(
      const https::ClientSettings&) override {
    return std::unexpected(std::string("builder error"));
  }
};

class Receipt : public DataDirFixture {
 protected:
  // The state is taken by value and moved into a new Held, so one AppState can be exported several
  // times, each call starting from its own copy.
  commands::Answer export_for(AppState state, const std::string& paiement_id) {
    commands::Held held(std::move(state));
    return commands::export_quittance(held, services, paiement_id);
  }
  fs::path exports() const { return data_dir() / "exports"; }

  secrets::MemorySecretStore store;
  platform::FixedClock clock{std::chrono::system_clock::time_point{}};
  NoConnector connector;
  // Declared after store, clock and connector because members are initialised in declaration order
  // and services is built from those three.
  commands::Services services{store, clock, connector};
};

// Ids b1 and l1 are each given twice. The expected texts always show the first record's names, so
// the export takes the first record whose id matches. b2's name holds a quote and a newline to
// show that names are copied into the receipt unchanged.
AppState portfolio() {
  AppState state;
  state.biens.push_back({"b1", "Studio Gare", "appartement", "", "", "", 0, 0, 0, ""});
  state.biens.push_back({"b1", "Doublon", "", "", "", "", 0, 0, 0, ""});
  state.biens.push_back({"b2", "T2 \"Croix-Rousse\"\nbâtiment B", "", "", "", "", 0, 0, 0, ""});
  state.locataires.push_back({"l1", "b1", "Léa Martin", "", 650, 40, true});
  state.locataires.push_back({"l1", "b1", "Doublon", "", 0, 0, true});
  return state;
}

// Builds the expected file: the title, a blank line, the five fields, another blank line and two
// footer lines make ten lines, each ending in a newline. A newline inside a field adds lines, as
// LineBreaksInNamesAddLines shows.
std::string receipt(const std::string& bien, const std::string& locataire,
                    const std::string& periode, const std::string& montant,
                    const std::string& statut) {
  return "QUITTANCE DE LOYER\n\nBien : " + bien + "\nLocataire : " + locataire +
         "\nPériode : " + periode + "\nMontant : " + montant + " EUR\nStatut : " + statut +
         "\n\nDocument pédagogique Lumerand Desktop.\n"
         "N'est pas un acte d'huissier. Orvelle n'est pas agente Hoguet.\n";
}

struct ReceiptCase {
  const char* name;
  Paiement paiement;
  std::string file_name;
  std::string text;
};

// File names follow "quittance-<year>-<month>-<id cut>.txt". The month has at least two digits (3
// gives "03", 123 stays "123") and the year is printed as is (-12). The id is cut to at most 8
// bytes, never inside a character, and each '/', '\', ':', '.' or non-ASCII character becomes one
// '_'. For example, "é€🏠x" keeps é (2 bytes) and € (3 bytes), since 🏠 would exceed 8, and gives
// "__". Ids with no matching record fall back to "Bien" and "Locataire".
const ReceiptCase receipt_cases[] = {
    {"ProgramMadeId",
     {"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d", "b1", "l1", 3, 2026, 850.0, "payé"},
     "quittance-2026-03-1a2b3c4d.txt",
     receipt("Studio Gare", "Léa Martin", "03/2026", "850.00", "payé")},
    {"NoMatchingRecords",
     {"p1", "gone", "nobody", 12, 2025, 690.5, "en attente"},
     "quittance-2025-12-p1.txt",
     receipt("Bien", "Locataire", "12/2025", "690.50", "en attente")},
    {"PathCharactersInTheId",
     {"a/b\\c:d.ef/../x", "b1", "l1", 1, 2026, 2.675, "payé"},
     "quittance-2026-01-a_b_c_d_.txt",
     receipt("Studio Gare", "Léa Martin", "01/2026", "2.67", "payé")},
    {"CutWouldSplitACharacter",
     {"abcdefgé-rest", "b1", "l1", 7, 2026, 0.125, "payé"},
     "quittance-2026-07-abcdefg.txt",
     receipt("Studio Gare", "Léa Martin", "07/2026", "0.12", "payé")},
    {"NonAsciiCharactersBecomeOneUnderscoreEach",
     {"é€🏠x", "b1", "l1", 2, 2026, 0.375, "payé"},
     "quittance-2026-02-__.txt",
     receipt("Studio Gare", "Léa Martin", "02/2026", "0.38", "payé")},
    {"MonthZeroNegativeYear",
     {"z", "b1", "l1", 0, -12, -0.001, ""},
     "quittance--12-00-z.txt",
     receipt("Studio Gare", "Léa Martin", "00/-12", "-0.00", "")},
    {"ThreeDigitMonth",
     {"z", "b1", "l1", 123, 2026, 1e22, "payé"},
     "quittance-2026-123-z.txt",
     receipt("Studio Gare", "Léa Martin", "123/2026", "10000000000000000000000.00", "payé")},
    {"LineBreaksInNamesAddLines",
     {"p2", "b2", "l1", 4, 2026, 500, "payé\nle 5"},
     "quittance-2026-04-p2.txt",
     receipt("T2 \"Croix-Rousse\"\nbâtiment B", "Léa Martin", "04/2026", "500.00", "payé\nle 5")},
};

class ExportedReceipt : public Receipt, public testing::WithParamInterface<ReceiptCase> {};

// An earlier payment with another id and a later twin with the same id surround the case. The
// export must still pick the first match, write exactly one file under exports, and leave nothing
// else in the data directory, so no state.json is written.
TEST_P(ExportedReceipt, LandsInExportsWithItsTenLines) {
  AppState state = portfolio();
  state.paiements.push_back({"other", "b1", "l1", 3, 2026, 1.0, "autre"});
  state.paiements.push_back(GetParam().paiement);
  Paiement twin = GetParam().paiement;
  twin.montant = 9999;  // same id, later in the list: never the one exported
  state.paiements.push_back(twin);

  auto answer = export_for(state, GetParam().paiement.id);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, json::Value((exports() / GetParam().file_name).string()));
  EXPECT_EQ(entries(exports()), (std::vector<std::string>{GetParam().file_name}));
  EXPECT_EQ(read_bytes(exports() / GetParam().file_name), GetParam().text);
  EXPECT_EQ(entries(data_dir()), (std::vector<std::string>{"exports"}));
}

INSTANTIATE_TEST_SUITE_P(Payments, ExportedReceipt, testing::ValuesIn(receipt_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both ids share their first 8 bytes "12345678" and the same period, so they map to one file name.
// The second export replaces the first file's content rather than adding a file.
TEST_F(Receipt, ExportingAgainOverwritesTheSameFile) {
  AppState state = portfolio();
  state.paiements.push_back({"12345678-aaaa", "b1", "l1", 5, 2026, 650, "payé"});
  state.paiements.push_back({"12345678-bbbb", "b1", "l1", 5, 2026, 10, "partiel"});
  ASSERT_TRUE(export_for(state, "12345678-aaaa"));
  ASSERT_TRUE(export_for(state, "12345678-bbbb"));
  const fs::path file = exports() / "quittance-2026-05-12345678.txt";
  EXPECT_EQ(read_bytes(file), receipt("Studio Gare", "Léa Martin", "05/2026", "10.00", "partiel"));
  EXPECT_EQ(entries(exports()), (std::vector<std::string>{"quittance-2026-05-12345678.txt"}));
}

// Matching ids is case-sensitive, so "P1" does not find "p1". The refusal comes before any folder
// is made, which is why nothing exists under root().
TEST_F(Receipt, AnUnknownPaymentCreatesNoFolder) {
  AppState state = portfolio();
  state.paiements.push_back({"p1", "b1", "l1", 3, 2026, 1, "payé"});
  auto answer = export_for(state, "P1");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "Paiement introuvable");
  EXPECT_FALSE(fs::exists(root() / "Lumerand"));
}

// Each failing step prefixes the system message with its own label. First a plain file occupies
// the exports path, so creating the folder fails under "exports". Then a directory takes the
// receipt's own file name, so the write fails under "écriture quittance".
TEST_F(Receipt, FileSystemFailuresNameTheirStep) {
  AppState state = portfolio();
  state.paiements.push_back({"p1", "b1", "l1", 3, 2026, 1, "payé"});

  fs::create_directories(data_dir());
  write_bytes(exports(), "a file, not a folder");
  auto answer = export_for(state, "p1");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "exports: File exists (os error 17)");

  fs::remove(exports());
  fs::create_directories(exports() / "quittance-2026-03-p1.txt");
  answer = export_for(state, "p1");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "écriture quittance: Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(data_dir() / "state.json"));
}

// The guard is still alive when the exception leaves the block. A later export on the same Held is
// refused with the poisoned-lock text and creates no folder.
TEST_F(Receipt, ABrokenLockAnswersItsText) {
  AppState state = portfolio();
  state.paiements.push_back({"p1", "b1", "l1", 3, 2026, 1, "payé"});
  commands::Held held(state);
  try {
    auto guard = held.lock();
    throw std::runtime_error("a command failed while holding the lock");
  } catch (const std::runtime_error&) {
  }
  auto answer = commands::export_quittance(held, services, "p1");
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), "poisoned lock: another task failed inside");
  EXPECT_FALSE(fs::exists(root() / "Lumerand"));
}

struct AmountCase {
  const char* name;
  double value;
  const char* text;
};

const AmountCase amount_cases[] = {
    {"Whole", 850.0, "850.00"},
    {"StoredJustBelowHalf", 2.675, "2.67"},
    {"ExactHalfToEvenDown", 0.125, "0.12"},
    {"ExactHalfToEvenUp", 0.375, "0.38"},
    {"StoredJustAboveHalf", 0.005, "0.01"},
    {"StoredJustBelowHalfAgain", 1.005, "1.00"},
    {"NegativeRoundingToZero", -0.001, "-0.00"},
    {"NegativeZero", -0.0, "-0.00"},
    {"Negative", -1234.567, "-1234.57"},
    {"NoThousandsSeparatorNorExponent", 1e22, "10000000000000000000000.00"},
    {"Tiny", 1e-300, "0.00"},
    {"NotANumber", std::numeric_limits<double>::quiet_NaN(), "NaN"},
    {"Infinity", std::numeric_limits<double>::infinity(), "inf"},
    {"MinusInfinity", -std::numeric_limits<double>::infinity(), "-inf"},
};

class AmountText : public testing::TestWithParam<AmountCase> {};

TEST_P(AmountText, HasTwoDecimalsFromTheExactValue) {
  EXPECT_EQ(commands::amount_two_decimals(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Amounts, AmountText, testing::ValuesIn(amount_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
