// The portfolio figures: cash-flows, vacancies, unpaid rents, next action, brief.
#include "lib/commands/portfolio.hpp"

#include "lib/commands/portfolio_index.hpp"

namespace commands {

using workspace::AppState;

// system_clock counts from the Unix epoch, so flooring to days gives the UTC date, which can
// differ from the local date near midnight.
MonthOfYear utc_month(std::chrono::system_clock::time_point now) {
  const std::chrono::year_month_day date{std::chrono::floor<std::chrono::days>(now)};
  return {static_cast<unsigned>(date.month()), static_cast<int>(date.year())};
}

// Builds lookups once so each figure below is a map or set search rather than a scan; it keeps
// pointers into state, which must outlive the index and stay unchanged.
PortfolioIndex::PortfolioIndex(const AppState& state, MonthOfYear month) : state_(state) {
  // try_emplace keeps the first bien of a duplicated id; later ones are ignored by the lookup.
  for (const auto& bien : state.biens) first_bien_.try_emplace(bien.id, &bien);
  // Only active tenants are grouped, in the state's order, so an entry exists only with at least
  // one tenant.
  for (const auto& locataire : state.locataires)
    if (locataire.actif)
      active_by_bien_[locataire.bien_id].push_back(&locataire);
  for (const auto& charge : state.charges) charges_by_bien_[charge.bien_id].push_back(&charge);
  // paid_ holds the ids of tenants with any payment in the given month and year.
  for (const auto& paiement : state.paiements)
    if (paiement.mois == month.month && paiement.annee == month.year)
      paid_.insert(paiement.locataire_id);
}

double PortfolioIndex::cashflow(std::string_view bien_id) const {
  // -0.0 is the exact identity of floating addition, so the sums equal their terms' sum.
  double rents = -0.0;
  if (auto it = active_by_bien_.find(bien_id); it != active_by_bien_.end())
    for (const auto* locataire : it->second) rents += locataire->loyer + locataire->charges;
  double credit = 0.0;
  if (auto it = first_bien_.find(bien_id); it != first_bien_.end())
    credit = it->second->credit_mensualite;
  double yearly = -0.0;
  if (auto it = charges_by_bien_.find(bien_id); it != charges_by_bien_.end())
    for (const auto* charge : it->second) yearly += charge->montant / 12;
  // Example: rent 800 plus charges 50, credit 600, yearly charges 1200 gives (850 - 600) - 100 =
  // 150.
  return (rents - credit) - yearly;
}

double PortfolioIndex::total_cashflow() const {
  double total = -0.0;
  for (const auto& bien : state_.biens) total += cashflow(bien.id);
  return total;
}

const std::string* PortfolioIndex::first_active_tenant(std::string_view bien_id) const {
  auto it = active_by_bien_.find(bien_id);
  // A present entry has at least one tenant, so front() is the first active one in state order.
  return it == active_by_bien_.end() ? nullptr : &it->second.front()->nom;
}

bool PortfolioIndex::paid_this_month(std::string_view locataire_id) const {
  return paid_.contains(locataire_id);
}

std::vector<std::string> PortfolioIndex::vacant_names() const {
  std::vector<std::string> names;
  for (const auto& bien : state_.biens)
    if (!first_active_tenant(bien.id))
      names.push_back(bien.nom);
  return names;
}

std::vector<std::string> PortfolioIndex::unpaid_names() const {
  std::vector<std::string> names;
  for (const auto& locataire : state_.locataires)
    if (locataire.actif && !paid_this_month(locataire.id))
      names.push_back(locataire.nom);
  return names;
}

std::string PortfolioIndex::next_action() const {
  // Checks in priority order: no bien at all, then any vacant bien, then any active tenant without
  // a payment this month.
  if (state_.biens.empty())
    return "ajouter_premier_bien";
  for (const auto& bien : state_.biens)
    if (!first_active_tenant(bien.id))
      return "relancer_vacants";
  for (const auto& locataire : state_.locataires)
    if (locataire.actif && !paid_this_month(locataire.id))
      return "encaisser_loyers_du_mois";
  return "rien_de_bloquant";
}

namespace {

// Example: {"A", "B"} gives "A, B"; an empty list gives "aucun".
std::string joined_or_aucun(const std::vector<std::string>& names) {
  if (names.empty())
    return "aucun";
  std::string text = names.front();
  for (std::size_t i = 1; i < names.size(); ++i) text += ", " + names[i];
  return text;
}

}  // namespace

std::string PortfolioIndex::brief() const {
  return "Je lis le poste : " + std::to_string(state_.biens.size()) + " bien(s), cash-flow " +
         whole_number_text(total_cashflow()) +
         " €/mois. Vacants : " + joined_or_aucun(vacant_names()) +
         ". Loyers du mois non saisis : " + joined_or_aucun(unpaid_names()) +
         ". Je n'ai pas de carte Hoguet. Le crédit, c'est Delvaine (ORIAS 13579086).";
}

std::vector<std::string> PortfolioIndex::resume_lines() const {
  std::vector<std::string> lines;
  lines.reserve(state_.biens.size());
  for (const auto& bien : state_.biens)
    lines.push_back(bien.nom + " (" + whole_number_text(cashflow(bien.id)) + " €/mois CF)");
  return lines;
}

// Month {} fits here: cashflow, vacancies and summary lines never read the paid set.
double bien_cashflow(const AppState& state, std::string_view bien_id) {
  return PortfolioIndex(state, {}).cashflow(bien_id);
}

std::vector<std::string> vacant_bien_names(const AppState& state) {
  return PortfolioIndex(state, {}).vacant_names();
}

// Scans every payment instead of building an index, for a single tenant.
bool has_no_payment_this_month(const AppState& state, const workspace::Locataire& locataire,
                               std::chrono::system_clock::time_point now) {
  const MonthOfYear month = utc_month(now);
  for (const auto& paiement : state.paiements)
    if (paiement.locataire_id == locataire.id && paiement.mois == month.month &&
        paiement.annee == month.year)
      return false;
  return true;
}

std::vector<std::string> unpaid_tenant_names(const AppState& state,
                                             std::chrono::system_clock::time_point now) {
  return PortfolioIndex(state, utc_month(now)).unpaid_names();
}

std::string next_action_code(const AppState& state, const platform::Clock& clock) {
  return PortfolioIndex(state, utc_month(clock.now())).next_action();
}

std::string local_brief(const AppState& state, const platform::Clock& clock) {
  return PortfolioIndex(state, utc_month(clock.now())).brief();
}

std::vector<std::string> resume_lines(const AppState& state) {
  return PortfolioIndex(state, {}).resume_lines();
}

}  // namespace commands
