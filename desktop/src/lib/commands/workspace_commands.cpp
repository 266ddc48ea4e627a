// The seven commands that show or edit the workspace.
#include "lib/commands/commands.hpp"

#include "lib/commands/portfolio.hpp"
#include "lib/commands/record_id.hpp"
#include "lib/commands/workspace_view.hpp"
#include "lib/workspace/state_file.hpp"
#include "platform/try.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace commands {

using workspace::AppState;

namespace {

// A failed save keeps the change in memory; the next good save writes it.
Answer save_and_view(const AppState& state, Services& services) {
  // The state has already been changed in memory when this runs, so a failed save still leaves the
  // change visible to later commands.
  if (auto saved = workspace::save_state(state, services.secrets); !saved)
    return std::unexpected(std::move(saved).error());
  return workspace_view(state, services.clock);
}

// A blank id, including one made only of white space, is replaced by a fresh UUID; any other id is
// kept as given, untrimmed.
std::expected<void, std::string> give_id_if_blank(std::string& id) {
  if (!is_blank(id))
    return {};
  auto fresh = new_record_id();
  if (!fresh)
    return std::unexpected(std::move(fresh).error());
  id = std::move(fresh).value();
  return {};
}

// The first record with the same id is replaced in its place.
template <class Record>
void replace_or_append(std::vector<Record>& records, Record record) {
  // The first record with an equal id is overwritten where it stands, so the list order does not
  // change; otherwise the record is appended.
  auto same = std::ranges::find(records, record.id, &Record::id);
  if (same == records.end())
    records.push_back(std::move(record));
  else
    *same = std::move(record);
}

}  // namespace

Answer load_workspace(Held& held, Services& services) {
  auto state = TRY(held.lock());
  return workspace_view(*state, services.clock);
}

// The base URL is always overwritten, even with an empty one, while a blank token keeps the stored
// token.
Answer save_sync(Held& held, Services& services, std::string base_url, std::string token) {
  auto state = TRY(held.lock());
  state->sync.base_url = std::string(trim_unicode(base_url));
  if (!is_blank(token))
    state->sync.token = std::string(trim_unicode(token));
  return save_and_view(*state, services);
}

Answer save_bien(Held& held, Services& services, workspace::Bien payload) {
  auto state = TRY(held.lock());
  // The name is checked before an id is drawn, so a rejected payload uses no randomness.
  if (is_blank(payload.nom))
    return std::unexpected(std::string("Nom du bien requis"));
  TRY(give_id_if_blank(payload.id));
  replace_or_append(state->biens, std::move(payload));
  return save_and_view(*state, services);
}

// Removing a property also removes every tenant, payment and charge with its bien_id; an unknown
// id changes nothing, but the state is still saved.
Answer delete_bien(Held& held, Services& services, std::string id) {
  auto state = TRY(held.lock());
  std::erase_if(state->biens, [&](const auto& bien) { return bien.id == id; });
  std::erase_if(state->locataires, [&](const auto& locataire) { return locataire.bien_id == id; });
  std::erase_if(state->paiements, [&](const auto& paiement) { return paiement.bien_id == id; });
  std::erase_if(state->charges, [&](const auto& charge) { return charge.bien_id == id; });
  return save_and_view(*state, services);
}

Answer save_locataire(Held& held, Services& services, workspace::Locataire payload) {
  auto state = TRY(held.lock());
  if (is_blank(payload.nom) || is_blank(payload.bien_id))
    return std::unexpected(std::string("Bien et nom locataire requis"));
  TRY(give_id_if_blank(payload.id));
  // Saving a tenant always marks it active, whatever the payload said.
  payload.actif = true;
  replace_or_append(state->locataires, std::move(payload));
  return save_and_view(*state, services);
}

Answer save_paiement(Held& held, Services& services, workspace::Paiement payload) {
  auto state = TRY(held.lock());
  TRY(give_id_if_blank(payload.id));
  // A blank status defaults to "paye".
  if (is_blank(payload.statut))
    payload.statut = "paye";
  // Always appended: a payment sharing an id goes beside the other one.
  state->paiements.push_back(std::move(payload));
  return save_and_view(*state, services);
}

Answer save_charge(Held& held, Services& services, workspace::Charge payload) {
  auto state = TRY(held.lock());
  TRY(give_id_if_blank(payload.id));
  // Charges, like payments, are appended without checking for an existing id.
  state->charges.push_back(std::move(payload));
  return save_and_view(*state, services);
}

}  // namespace commands
