// The five site commands: ping, snapshot push and pull, the assistant's chat and brief.
#include "lib/commands/commands.hpp"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/commands/portfolio.hpp"
#include "lib/commands/site_client.hpp"
#include "lib/commands/workspace_view.hpp"
#include "lib/workspace/record_values.hpp"
#include "lib/workspace/state_file.hpp"
#include "platform/try.hpp"

namespace commands {
namespace {

using workspace::AppState;

// Each path is appended to the trimmed base URL by site_request.
constexpr const char* ping_path = "/api/desktop/immo/ping";
constexpr const char* snapshot_path = "/api/desktop/immo/snapshot";
constexpr const char* chat_path = "/api/desktop/immo/orvelle/chat";
constexpr const char* cockpit_path = "/api/desktop/immo/orvelle/cockpit";

// Every site command goes through here with the workspace's sync settings and the fixed 30 s
// client settings.
std::expected<json::Value, std::string> ask_site(const AppState& state, Services& services,
                                                 std::string_view method, std::string_view path,
                                                 std::optional<json::Value> body = std::nullopt) {
  return site_request(method, state.sync, path, std::move(body), services.https,
                      site_client_settings());
}

// Ping and push: the outcome goes into the sync status and is saved either way.
Answer exchange_and_record(AppState& state, Services& services, std::string_view method,
                           std::string_view path, std::optional<json::Value> body,
                           std::string workspace::SyncState::*stamp) {
  // The stamp member pointer picks which time is written: last_ping for ping, last_sync for push.
  auto reply = ask_site(state, services, method, path, std::move(body));
  if (!reply) {
    state.sync.last_error = reply.error();
    // The error is saved before being returned; if that save fails, its error is returned instead
    // of the site's.
    TRY(workspace::save_state(state, services.secrets));
    return std::unexpected(std::move(reply).error());
  }
  // Success stamps the time and clears the last error, and both are saved.
  state.sync.*stamp = now_stamp(services.clock);
  state.sync.last_error.clear();
  TRY(workspace::save_state(state, services.secrets));
  return std::move(*reply);
}

// Sends the four lists under fixed keys in the same record format as the saved workspace.
json::Value snapshot_body(const AppState& state) {
  return json::Object{
      {"biens", workspace::write_list_value(state.biens, workspace::write_bien_value)},
      {"charges", workspace::write_list_value(state.charges, workspace::write_charge_value)},
      {"locataires",
       workspace::write_list_value(state.locataires, workspace::write_locataire_value)},
      {"paiements", workspace::write_list_value(state.paiements, workspace::write_paiement_value)},
  };
}

// A member that is absent or does not read as a whole list leaves the list as it is.
template <class Record, class Reader>
std::optional<std::vector<Record>> pulled_list(json::Value& reply, std::string_view key,
                                               Reader read) {
  // The member is moved out of the reply, so each key can be read only once.
  json::Value* member = reply.find(key);
  if (!member)
    return std::nullopt;
  auto list = read(std::move(*member));
  if (!list)
    return std::nullopt;
  return std::move(*list);
}

// True only for a boolean true; a missing member or any other type counts as not empty.
bool is_empty_snapshot(const json::Value& reply) {
  const json::Value* empty = reply.find("empty");
  return empty && empty->as_bool() && *empty->as_bool();
}

}  // namespace

Answer ping_site(Held& held, Services& services) {
  // The locked state is kept for the whole exchange with the site.
  auto state = TRY(held.lock());
  return exchange_and_record(*state, services, "GET", ping_path, std::nullopt,
                             &workspace::SyncState::last_ping);
}

Answer push_snapshot(Held& held, Services& services) {
  auto state = TRY(held.lock());
  return exchange_and_record(*state, services, "POST", snapshot_path, snapshot_body(*state),
                             &workspace::SyncState::last_sync);
}

// Unlike ping and push, a failed request here is neither recorded in last_error nor saved; the
// workspace stays as it was.
Answer pull_snapshot(Held& held, Services& services) {
  auto state = TRY(held.lock());
  auto reply = TRY(ask_site(*state, services, "GET", snapshot_path));
  // An empty snapshot returns the current view without a stamp or a save.
  if (is_empty_snapshot(reply))
    return workspace_view(*state, services.clock);

  // An empty list of properties is taken as a site without them, not as a deletion.
  if (auto biens = pulled_list<workspace::Bien>(reply, "biens", workspace::read_bien_list_value);
      biens && !biens->empty())
    state->biens = std::move(*biens);
  // Tenants, payments and charges are replaced even by an empty list, unlike properties.
  if (auto locataires = pulled_list<workspace::Locataire>(reply, "locataires",
                                                          workspace::read_locataire_list_value))
    state->locataires = std::move(*locataires);
  if (auto paiements =
          pulled_list<workspace::Paiement>(reply, "paiements", workspace::read_paiement_list_value))
    state->paiements = std::move(*paiements);
  if (auto charges =
          pulled_list<workspace::Charge>(reply, "charges", workspace::read_charge_list_value))
    state->charges = std::move(*charges);

  // Only last_sync is updated; any earlier last_error is left in place.
  state->sync.last_sync = now_stamp(services.clock);
  TRY(workspace::save_state(*state, services.secrets));
  return workspace_view(*state, services.clock);
}

Answer ask_orvelle(Held& held, Services& services, std::string message) {
  auto state = TRY(held.lock());
  // The trimmed text is both what is stored in the chat and what is sent.
  const std::string text(trim_unicode(message));
  if (text.empty())
    return std::unexpected("Message vide");

  // The user's message joins the chat before the request, so it is kept even when the site cannot
  // be reached.
  state->chat.push_back({.role = "user", .text = text});
  json::Value request = json::Object{
      {"context", json::Object{{"title", "Lumerand Desktop"}, {"url", "/desktop"}}},
      {"message", text},
      {"portfolio", portfolio_summary(*state, services.clock)},
      {"session_id", "desktop-immo"},
  };

  std::string answer;
  auto reply = ask_site(*state, services, "POST", chat_path, std::move(request));
  if (reply) {
    const json::Value* response = reply->find("response");
    // A reply without a string "response" gives a fixed fallback answer instead of an error.
    answer = response && response->as_string() ? *response->as_string()
                                               : std::string("Orvelle n'a rien renvoyé.");
  } else {
    // When the site fails, the error is recorded and the local brief answers instead, so the
    // command itself still succeeds.
    state->sync.last_error = std::move(reply).error();
    answer = local_brief(*state, services.clock);
  }

  state->chat.push_back({.role = "orvelle", .text = answer});
  // One save covers both chat messages and any recorded error.
  TRY(workspace::save_state(*state, services.secrets));
  return json::Value(json::Object{
      {"response", std::move(answer)},
      {"workspace", workspace_view(*state, services.clock)},
  });
}

// The site's reply is passed through unchanged; on failure a local brief is built with offline
// set, and nothing is recorded or saved.
Answer fetch_brief(Held& held, Services& services) {
  auto state = TRY(held.lock());
  auto reply = ask_site(*state, services, "GET", cockpit_path);
  if (reply)
    return std::move(*reply);
  return json::Value(json::Object{
      {"next_action", next_action_code(*state, services.clock)},
      {"offline", true},
      {"success", true},
      {"summary", local_brief(*state, services.clock)},
  });
}

}  // namespace commands
