// The portfolio figures, the brief and the texts they are written with.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "lib/commands/portfolio.hpp"
#include "portfolio/fixture.hpp"

namespace commands {
namespace {

using namespace portfolio_test;
using workspace::AppState;

// A fixed clock, so "this month" is the same on every run for the payment fixtures below.
const platform::FixedClock march(utc(2026, 3, 15));

// With nothing recorded, the first action asks for a property. The cash-flow prints as "-0"
// because the sum over no properties is negative zero, and whole_number_text keeps the sign.
TEST(Figures, EmptyWorkspace) {
  AppState state;
  EXPECT_EQ(next_action_code(state, march), "ajouter_premier_bien");
  EXPECT_EQ(local_brief(state, march),
            "Je lis le poste : 0 bien(s), cash-flow -0 €/mois. Vacants : aucun. Loyers du mois "
            "non saisis : aucun. Je n'ai pas de carte Hoguet. Le crédit, c'est Delvaine (ORIAS "
            "13579086).");
  EXPECT_TRUE(resume_lines(state).empty());
}

// A tenant pointing at a missing property still counts as unpaid. With no property at all, the
// next action is still to add the first one.
TEST(Figures, TenantWithoutPropertyIsUnpaidButFirstPropertyComesFirst) {
  AppState state;
  state.locataires = {locataire("l1", "nowhere", "Léa", 500, 0)};
  EXPECT_EQ(next_action_code(state, march), "ajouter_premier_bien");
  EXPECT_EQ(unpaid_tenant_names(state, march.now()), std::vector<std::string>{"Léa"});
  EXPECT_NE(local_brief(state, march).find("Loyers du mois non saisis : Léa."), std::string::npos);
}

// An inactive tenant neither fills the property nor pays rent, so cash-flow is 0 - 600 - 1200/12 =
// -700. The vacancy sets the next action.
TEST(Figures, InactiveOnlyTenantLeavesThePropertyVacant) {
  AppState state;
  state.biens = {bien("b1", "T2 Montpellier", 600)};
  state.locataires = {locataire("l1", "b1", "Léa", 800, 50, false)};
  state.charges = {charge("b1", 1200)};
  EXPECT_EQ(vacant_bien_names(state), std::vector<std::string>{"T2 Montpellier"});
  EXPECT_EQ(bien_cashflow(state, "b1"), -700.0);
  EXPECT_EQ(next_action_code(state, march), "relancer_vacants");
  EXPECT_TRUE(unpaid_tenant_names(state, march.now()).empty());
}

// Active rent plus charges, minus credit, minus each yearly charge over twelve: 850 - 600 - 100 =
// 150. A further 18/12 = 1.5 gives 148.5, which the summary rounds half to even to 148.
TEST(Figures, CashflowAddsRentsThenSubtractsCreditAndTwelfths) {
  AppState state;
  state.biens = {bien("b1", "T2", 600)};
  state.locataires = {locataire("l1", "b1", "Léa", 800, 50)};
  state.charges = {charge("b1", 1200)};
  EXPECT_EQ(bien_cashflow(state, "b1"), 150.0);
  state.charges.push_back(charge("b1", 18));
  EXPECT_EQ(bien_cashflow(state, "b1"), 148.5);
  EXPECT_EQ(resume_lines(state), std::vector<std::string>{"T2 (148 €/mois CF)"});
}

// Each active tenant of a property adds rent and charges: 520 + 300 = 820 with no credit.
TEST(Figures, TwoActiveTenantsBothCount) {
  AppState state;
  state.biens = {bien("b1", "Maison")};
  state.locataires = {locataire("l1", "b1", "Léa", 500, 20), locataire("l2", "b1", "Marc", 300, 0)};
  EXPECT_EQ(bien_cashflow(state, "b1"), 820.0);
  EXPECT_TRUE(vacant_bien_names(state).empty());
}

// Both properties with id "same" take the first one's credit of 100 and the tenant's 500. Each
// shows 400, and the brief totals 800.
TEST(Figures, TwoPropertiesWithOneIdShareTheFirstCreditAndBothCount) {
  AppState state;
  state.biens = {bien("same", "A", 100), bien("same", "B", 999)};
  state.locataires = {locataire("l1", "same", "Léa", 500, 0)};
  EXPECT_EQ(resume_lines(state),
            (std::vector<std::string>{"A (400 €/mois CF)", "B (400 €/mois CF)"}));
  EXPECT_NE(local_brief(state, march).find("cash-flow 800 €/mois"), std::string::npos);
}

// A payment counts when its tenant id, month and year match, whatever its status. A payment from
// the previous year, or for an unknown tenant id, does not.
TEST(Figures, PaymentOfTheCurrentMonthCountsWhateverItsStatus) {
  AppState state;
  state.biens = {bien("b1", "T2")};
  state.locataires = {locataire("l1", "b1", "Léa", 500, 0), locataire("l2", "b1", "Marc", 500, 0)};
  state.paiements = {paiement("l1", 3, 2026, "en attente"), paiement("l2", 3, 2025),
                     paiement("other", 3, 2026)};
  EXPECT_FALSE(has_no_payment_this_month(state, state.locataires[0], march.now()));
  EXPECT_TRUE(has_no_payment_this_month(state, state.locataires[1], march.now()));
  EXPECT_EQ(unpaid_tenant_names(state, march.now()), std::vector<std::string>{"Marc"});
  EXPECT_EQ(next_action_code(state, march), "encaisser_loyers_du_mois");
  state.paiements.push_back(paiement("l2", 3, 2026));
  EXPECT_EQ(next_action_code(state, march), "rien_de_bloquant");
}

// One second before the UTC month changes, the payment dated for the next month does not count
// yet. One second after the change, it does.
TEST(Figures, TheMonthIsTakenInUtc) {
  AppState state;
  state.biens = {bien("b1", "T2")};
  state.locataires = {locataire("l1", "b1", "Léa", 500, 0)};
  state.paiements = {paiement("l1", 4, 2026)};
  EXPECT_TRUE(unpaid_tenant_names(state, utc(2026, 3, 31, 23, 59, 59)).size() == 1);
  EXPECT_TRUE(unpaid_tenant_names(state, utc(2026, 4, 1, 0, 0, 1)).empty());
}

// Vacant names are joined with ", " in property order.
TEST(Figures, BriefJoinsNamesWithCommas) {
  AppState state;
  state.biens = {bien("b1", "A"), bien("b2", "B"), bien("b3", "C")};
  EXPECT_EQ(local_brief(state, march),
            "Je lis le poste : 3 bien(s), cash-flow 0 €/mois. Vacants : A, B, C. Loyers du mois "
            "non saisis : aucun. Je n'ai pas de carte Hoguet. Le crédit, c'est Delvaine (ORIAS "
            "13579086).");
}

struct NumberCase {
  double value;
  const char* text;
};

// Rounding uses the exact binary value, so 0.49999999999999994 gives 0, and ties go to the even
// integer: 2.5 gives 2 and 999.5 gives 1000. A negative result keeps its minus even at zero.
TEST(Figures, WholeNumberTextRoundsHalfToEvenOnTheExactValue) {
  const double inf = std::numeric_limits<double>::infinity();
  const NumberCase cases[] = {
      {0.5, "0"},
      {1.5, "2"},
      {2.5, "2"},
      {998.5, "998"},
      {999.5, "1000"},
      {-0.4, "-0"},
      {-0.0, "-0"},
      {0.0, "0"},
      {-1.5, "-2"},
      {148.5, "148"},
      {0.49999999999999994, "0"},
      {1e20, "100000000000000000000"},
      {inf, "inf"},
      {-inf, "-inf"},
      {std::nan(""), "NaN"},
  };
  for (const auto& c : cases) EXPECT_EQ(whole_number_text(c.value), c.text) << c.value;
}

// Blank means empty or only white space, including the listed Unicode spaces and separators but
// not the byte order mark. A lone invalid UTF-8 byte is not blank. trim_unicode strips the same
// set from both ends and keeps inner spaces.
TEST(Figures, BlankTestUsesTheUnicodeWhiteSpaceList) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {" \t\n\v\f\r", true},
      {"\u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000", true},
      {"\u200b", false},  // zero width space is no white space
      {"\ufeff", false},
      {"  a  ", false},
      {"\xff", false},
  };
  for (const auto& [text, blank] : cases) EXPECT_EQ(is_blank(text), blank) << text;
  EXPECT_EQ(trim_unicode("\u3000 Léa\u00a0\t"), "Léa");
  EXPECT_EQ(trim_unicode(" a b "), "a b");
}

}  // namespace
}  // namespace commands
