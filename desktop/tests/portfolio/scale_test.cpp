// A large generated workspace: the indexed view agrees with plain scans, bit for bit.
#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "lib/commands/portfolio.hpp"
#include "lib/commands/workspace_view.hpp"
#include "portfolio/fixture.hpp"

namespace commands {
namespace {

using namespace portfolio_test;
using workspace::AppState;

// The figures computed the slow, obvious way, one scan per question.
double scanned_cashflow(const AppState& s, const std::string& id) {
  // The sum starts at -0.0, so a property with no active tenant keeps a negative zero, as the
  // indexed view must.
  double rents = -0.0;
  for (const auto& l : s.locataires)
    if (l.bien_id == id && l.actif)
      rents += l.loyer + l.charges;
  double credit = 0.0;
  // Only the first property with the id supplies the credit, so duplicate ids share it.
  for (const auto& b : s.biens)
    if (b.id == id) {
      credit = b.credit_mensualite;
      break;
    }
  double yearly = -0.0;
  for (const auto& c : s.charges)
    if (c.bien_id == id)
      yearly += c.montant / 12;
  // For a bit-exact match the order is fixed: rents minus credit first, then the twelfths.
  return (rents - credit) - yearly;
}

std::vector<std::string> scanned_unpaid(const AppState& s, unsigned mois, int annee) {
  std::vector<std::string> names;
  for (const auto& l : s.locataires) {
    if (!l.actif)
      continue;
    bool paid = false;
    for (const auto& p : s.paiements)
      paid = paid || (p.mois == mois && p.annee == annee && p.locataire_id == l.id);
    if (!paid)
      names.push_back(l.nom);
  }
  return names;
}

AppState generated(unsigned seed) {
  std::mt19937_64 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto amount = [&](double max) { return std::uniform_real_distribution<double>(0, max)(rng); };
  AppState s;
  // Property ids come from 990 values and tenant and charge targets from 1100, so ids repeat, some
  // properties are vacant and some records point at no property.
  for (int i = 0; i < 1000; ++i)  // some ids repeat on purpose
    s.biens.push_back(
        bien("b" + std::to_string(pick(990)), "Bien " + std::to_string(i), amount(900)));
  for (int i = 0; i < 2000; ++i)
    s.locataires.push_back(locataire("l" + std::to_string(i), "b" + std::to_string(pick(1100)),
                                     "Locataire " + std::to_string(i), amount(1500), amount(150),
                                     pick(5) != 0));
  for (int i = 0; i < 50000; ++i)
    s.paiements.push_back(paiement("l" + std::to_string(pick(2100)),
                                   static_cast<unsigned>(1 + pick(12)), 2024 + pick(3)));
  for (int i = 0; i < 5000; ++i)
    s.charges.push_back(charge("b" + std::to_string(pick(1100)), amount(3000)));
  return s;
}

// memcmp compares the object bytes, so -0.0 and 0.0 count as different.
bool same_bits(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Scale, IndexedFiguresMatchPlainScans) {
  // The view derives its data directory from APPDATA, so the test points it at a temporary path.
  setenv("APPDATA", "/tmp/lumerand-scale", 1);
  const AppState state = generated(20260316);
  const platform::FixedClock clock(utc(2026, 3, 16));
  const auto view = workspace_view(state, clock);

  const auto& biens = *view.find("biens")->as_array();
  ASSERT_EQ(biens.size(), state.biens.size());
  double total = -0.0;
  for (std::size_t i = 0; i < state.biens.size(); ++i) {
    const double expected = scanned_cashflow(state, state.biens[i].id);
    // The portfolio total must equal the per-property figures summed in list order, duplicates
    // included.
    total += expected;
    ASSERT_TRUE(same_bits(*biens[i].find("cashflow")->as_double(), expected)) << i;
  }
  const auto& portfolio = *view.find("portfolio");
  EXPECT_TRUE(same_bits(*portfolio.find("cashflow_mensuel")->as_double(), total));

  json::Array unpaid;
  for (auto& name : scanned_unpaid(state, 3, 2026)) unpaid.emplace_back(std::move(name));
  EXPECT_EQ(*portfolio.find("unpaid_names"), json::Value(unpaid));
  unsetenv("APPDATA");
}

}  // namespace
}  // namespace commands
