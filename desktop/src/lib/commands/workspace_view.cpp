// The WorkspaceView and the Portfolio object, built afresh for each answer.
#include "lib/commands/workspace_view.hpp"

#include <cmath>

#include "lib/commands/portfolio.hpp"
#include "lib/commands/portfolio_index.hpp"
#include "lib/workspace/data_dir.hpp"
#include "lib/workspace/record_values.hpp"

namespace commands {

using workspace::AppState;

namespace {

// Infinite and NaN figures become JSON null because JSON has no number for them. Finite values
// pass through unchanged.
json::Value figure(double value) {
  if (!std::isfinite(value))
    return nullptr;
  return value;
}

// The vector is taken by value so that each text can be moved, not copied, into the array.
json::Array text_array(std::vector<std::string> texts) {
  json::Array array;
  array.reserve(texts.size());
  for (auto& text : texts) array.emplace_back(std::move(text));
  return array;
}

// Joins the index's resume lines with " · ": the lines "A" and "B" give "A · B", and no lines give
// an empty string.
json::Value portfolio_object(const AppState& state, const PortfolioIndex& index) {
  std::string resume;
  for (const auto& line : index.resume_lines()) {
    if (!resume.empty())
      resume += " · ";
    resume += line;
  }
  auto vacant = index.vacant_names();
  // The count is taken before the object is built because the names are moved into it below.
  const std::size_t vacants = vacant.size();
  return json::Object{
      {"cashflow_mensuel", figure(index.total_cashflow())},
      {"nb_biens", state.biens.size()},
      {"next_action", index.next_action()},
      {"resume", std::move(resume)},
      {"unpaid_names", text_array(index.unpaid_names())},
      {"vacant_names", text_array(std::move(vacant))},
      {"vacants", vacants},
  };
}

// Each bien's written record gets two more members: its cashflow figure, and the first active
// tenant's name or "Vacant" when the index returns none. write_record reserves room for these two.
json::Array bien_views(const AppState& state, const PortfolioIndex& index) {
  json::Array views;
  views.reserve(state.biens.size());
  for (const auto& bien : state.biens) {
    json::Value view = workspace::write_bien_value(bien);
    // write_bien_value builds an object, so as_object gives its members here.
    json::Object& members = *view.as_object();
    members.emplace("cashflow", figure(index.cashflow(bien.id)));
    const std::string* tenant = index.first_active_tenant(bien.id);
    members.emplace("locataire", tenant ? *tenant : std::string("Vacant"));
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace

json::Value portfolio_summary(const AppState& state, const platform::Clock& clock) {
  return portfolio_object(state, PortfolioIndex(state, utc_month(clock.now())));
}

// The month is left empty because only the per-bien cashflow and tenant are read from this index.
json::Array bien_view_objects(const AppState& state) {
  return bien_views(state, PortfolioIndex(state, {}));
}

json::Value workspace_view(const AppState& state, const platform::Clock& clock) {
  // One reading of the clock for the whole view, so its figures agree even
  // when a month ends while it is being built.
  const PortfolioIndex index(state, utc_month(clock.now()));
  const auto& sync = state.sync;
  // Members are moved in, in key order: an initializer list would copy every record.
  json::Object view;
  // Eleven is the number of keys emplaced below.
  view.reserve(11);
  view.emplace("biens", bien_views(state, index));
  view.emplace("brief", index.brief());
  view.emplace("charges",
               workspace::write_list_value(state.charges, workspace::write_charge_value));
  view.emplace("chat", workspace::write_list_value(state.chat, workspace::write_chat_turn_value));
  view.emplace("contract", contract_tag);
  view.emplace("data_dir", workspace::resolve_data_dir().string());
  view.emplace("locataires",
               workspace::write_list_value(state.locataires, workspace::write_locataire_value));
  view.emplace("next_action", index.next_action());
  view.emplace("paiements",
               workspace::write_list_value(state.paiements, workspace::write_paiement_value));
  view.emplace("portfolio", portfolio_object(state, index));
  // Only whether the token is non-blank goes out, never its text.
  view.emplace("sync", json::Object{
                           {"base_url", sync.base_url},
                           {"last_error", sync.last_error},
                           {"last_ping", sync.last_ping},
                           {"last_sync", sync.last_sync},
                           {"token_present", !is_blank(sync.token)},
                       });
  return view;
}

}  // namespace commands
