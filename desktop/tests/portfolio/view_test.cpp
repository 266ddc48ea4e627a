// The WorkspaceView as the page receives it, compared as whole JSON texts.
#include <cstdlib>

#include <gtest/gtest.h>

#include "lib/commands/portfolio.hpp"
#include "lib/commands/workspace_view.hpp"
#include "platform/json/writer.hpp"
#include "portfolio/fixture.hpp"

namespace commands {
namespace {

using namespace portfolio_test;

// Each test sets APPDATA, so data_dir comes from a fixed path, and uses a fixed clock, so the
// month and next action are stable.
class View : public testing::Test {
 protected:
  void SetUp() override { setenv("APPDATA", "/tmp/lumerand-view", 1); }
  void TearDown() override { unsetenv("APPDATA"); }
  platform::FixedClock clock{utc(2026, 3, 15)};
};

// Every object's keys come out in byte order. A token of only white space counts as absent, and
// the view never carries the token text. The property's locataire field gives its active tenant's
// name.
TEST_F(View, SmallWorkspaceAsCompactJson) {
  workspace::AppState state;
  state.sync.token = " \t";
  state.sync.last_ping = "2026-03-01 10:00 UTC";
  workspace::Bien b = bien("b1", "T2 Montpellier", 600);
  b.type_bien = "appartement";
  b.ville = "Montpellier";
  b.code_postal = "34000";
  b.surface = 45;
  state.biens = {b};
  state.locataires = {{"l1", "b1", "Léa", "lea@example.org", 800, 50, true}};
  state.paiements = {{"p1", "b1", "l1", 3, 2026, 850, "paye"}};
  state.charges = {{"c1", "b1", "taxe_fonciere", "Taxe foncière 2026", 1200}};
  state.chat = {{"user", "Bonjour"}};
  EXPECT_EQ(
      json::write_compact(workspace_view(state, clock)),
      R"j({"biens":[{"adresse":"","cashflow":150.0,"code_postal":"34000","credit_mensualite":600.0,)j"
      R"j("id":"b1","locataire":"Léa","nom":"T2 Montpellier","notes":"","prix_achat":0.0,)j"
      R"j("surface":45.0,"type_bien":"appartement","ville":"Montpellier"}],)j"
      R"j("brief":"Je lis le poste : 1 bien(s), cash-flow 150 €/mois. Vacants : aucun. )j"
      R"j(Loyers du mois non saisis : aucun. Je n'ai pas de carte Hoguet. Le crédit, c'est )j"
      R"j(Delvaine (ORIAS 13579086).",)j"
      R"j("charges":[{"bien_id":"b1","categorie":"taxe_fonciere","id":"c1",)j"
      R"j("libelle":"Taxe foncière 2026","montant":1200.0}],)j"
      R"j("chat":[{"role":"user","text":"Bonjour"}],"contract":"2026-08-immo-desktop-1",)j"
      R"j("data_dir":"/tmp/lumerand-view/Lumerand/Desktop",)j"
      R"j("locataires":[{"actif":true,"bien_id":"b1","charges":50.0,"email":"lea@example.org",)j"
      R"j("id":"l1","loyer":800.0,"nom":"Léa"}],"next_action":"rien_de_bloquant",)j"
      R"j("paiements":[{"annee":2026,"bien_id":"b1","id":"p1","locataire_id":"l1","mois":3,)j"
      R"j("montant":850.0,"statut":"paye"}],)j"
      R"j("portfolio":{"cashflow_mensuel":150.0,"nb_biens":1,"next_action":"rien_de_bloquant",)j"
      R"j("resume":"T2 Montpellier (150 €/mois CF)","unpaid_names":[],"vacant_names":[],)j"
      R"j("vacants":0},)j"
      R"j("sync":{"base_url":"https://www.lumerand.fr","last_error":"","last_ping":)j"
      R"j("2026-03-01 10:00 UTC","last_sync":"","token_present":false}})j");
}

// With no properties the monthly cash-flow is the empty sum -0.0, and empty name lists appear as
// [].
TEST_F(View, EmptyWorkspacePortfolio) {
  EXPECT_EQ(json::write_compact(portfolio_summary(workspace::AppState{}, clock)),
            R"j({"cashflow_mensuel":-0.0,"nb_biens":0,"next_action":"ajouter_premier_bien",)j"
            R"j("resume":"","unpaid_names":[],"vacant_names":[],"vacants":0})j");
}

// A has two active tenants after an inactive one: 500 + 1.5 = 501.5, shown as 502. B has no tenant
// and is vacant. C gets 0.4 - 0.8 = -0.4, shown as "-0". The total 501.1 is unrounded, and summary
// entries are joined by a middle dot.
TEST_F(View, VacantAndUnpaidNamesAndTheTenantShown) {
  workspace::AppState state;
  state.sync.token = "abc";
  state.biens = {bien("b1", "A"), bien("b2", "B"), bien("b3", "C")};
  state.locataires = {locataire("l0", "b1", "Ancien", 100, 0, false),
                      locataire("l1", "b1", "Léa", 500, 0), locataire("l2", "b1", "Marc", 1, 0.5),
                      locataire("l3", "b3", "Zoé", 0.4, -0.8)};
  const auto view = workspace_view(state, clock);
  EXPECT_EQ(json::write_compact(*view.find("portfolio")),
            R"j({"cashflow_mensuel":501.1,"nb_biens":3,"next_action":"relancer_vacants",)j"
            R"j("resume":"A (502 €/mois CF) · B (0 €/mois CF) · C (-0 €/mois CF)",)j"
            R"j("unpaid_names":["Léa","Marc","Zoé"],"vacant_names":["B"],"vacants":1})j");
  const auto& biens = *view.find("biens")->as_array();
  // The first active tenant in list order is shown, not the inactive one before it, and a property
  // without tenants shows "Vacant".
  EXPECT_EQ(*biens[0].find("locataire"), json::Value("Léa"));
  EXPECT_EQ(*biens[1].find("locataire"), json::Value("Vacant"));
  // token_present is true for a non-blank token, while the token itself is left out.
  EXPECT_EQ(*view.find("sync")->find("token_present"), json::Value(true));
  EXPECT_EQ(view.find("sync")->find("token"), nullptr);
}

}  // namespace
}  // namespace commands
