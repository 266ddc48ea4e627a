// The thirteen command names, their arguments, and one answer per recognised call.
#include "lib/commands/dispatch_command.hpp"

#include "lib/commands/arguments.hpp"
#include "lib/commands/commands.hpp"
#include "lib/workspace/record_values.hpp"
#include "platform/try.hpp"

#include <cstdio>
#include <exception>
#include <string_view>

namespace commands {

namespace {

// Borrows the two objects from the shell's managed state for one call.
struct Managed {
  Held& held;
  Services& services;
};

// Both Held and Services must be present; if either is missing the call fails with a text naming
// the command.
std::expected<Managed, std::string> managed(const shell::ManagedState& state,
                                            std::string_view command) {
  // try_get gives null for a type the state does not hold.
  Held* held = state.try_get<Held>();
  Services* services = state.try_get<Services>();
  if (!held || !services)
    return std::unexpected("état de l'application absent pour la commande " + std::string(command));
  return Managed{*held, *services};
}

// Declared first because Runner's signature takes an Entry.
struct Entry;
using Runner = Answer (*)(const Entry&, const Arguments&, const shell::ManagedState&);

struct Entry {
  std::string_view name;
  std::string_view key;  // the one argument, for the commands that take one
  Runner run;
};

// Every argument is read before the command takes the lock; the first that
// fails answers the call.
template <Answer (*command)(Held&, Services&)>
Answer without_arguments(const Entry& entry, const Arguments&, const shell::ManagedState& state) {
  auto m = TRY(managed(state, entry.name));
  return command(m.held, m.services);
}

template <Answer (*command)(Held&, Services&, std::string)>
Answer with_text(const Entry& entry, const Arguments& args, const shell::ManagedState& state) {
  // The argument is read before the managed state is looked up, so a missing key is reported even
  // when the state is absent.
  auto text = TRY(args.text(entry.key));
  auto m = TRY(managed(state, entry.name));
  return command(m.held, m.services, std::move(text));
}

template <class Record, std::expected<Record, std::string> (*read)(const json::Value&),
          Answer (*command)(Held&, Services&, Record)>
Answer with_record(const Entry& entry, const Arguments& args, const shell::ManagedState& state) {
  // The record reader's message becomes the reason inside the invalid-args text.
  auto payload = TRY(args.record(entry.key, read));
  auto m = TRY(managed(state, entry.name));
  return command(m.held, m.services, std::move(payload));
}

Answer with_sync_settings(const Entry& entry, const Arguments& args,
                          const shell::ManagedState& state) {
  // baseUrl is read before token, so when both are missing only baseUrl's error is answered.
  auto base_url = TRY(args.text("baseUrl"));
  auto token = TRY(args.text("token"));
  auto m = TRY(managed(state, entry.name));
  return save_sync(m.held, m.services, std::move(base_url), std::move(token));
}

using workspace::Bien, workspace::Locataire, workspace::Paiement, workspace::Charge;

// Searched in order by dispatch_command; an empty key marks a command whose runner uses no key, as
// save_sync reads its own two.
constexpr Entry entries[] = {
    {"load_workspace", "", without_arguments<load_workspace>},
    {"save_sync", "", with_sync_settings},
    {"save_bien", "payload", with_record<Bien, workspace::read_bien_payload, save_bien>},
    {"delete_bien", "id", with_text<delete_bien>},
    {"save_locataire", "payload",
     with_record<Locataire, workspace::read_locataire_payload, save_locataire>},
    {"save_paiement", "payload",
     with_record<Paiement, workspace::read_paiement_payload, save_paiement>},
    {"save_charge", "payload", with_record<Charge, workspace::read_charge_payload, save_charge>},
    {"export_quittance", "paiementId", with_text<export_quittance>},
    {"ping_site", "", without_arguments<ping_site>},
    {"push_snapshot", "", without_arguments<push_snapshot>},
    {"pull_snapshot", "", without_arguments<pull_snapshot>},
    {"ask_orvelle", "message", with_text<ask_orvelle>},
    {"fetch_brief", "", without_arguments<fetch_brief>},
};

// The shell's callback is the layer's edge: an exception stops here. It has
// already marked the lock broken if it left a command holding it.
Answer run_guarded(const Entry& entry, const Arguments& args, const shell::ManagedState& state) {
  try {
    return entry.run(entry, args, state);
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "Lumerand Desktop: la commande %s a échoué: %s\n",
                 std::string(entry.name).c_str(), failure.what());
    // The page sees the exception's message behind "Erreur interne"; stderr also gets the command
    // name.
    return std::unexpected("Erreur interne: " + std::string(failure.what()));
  } catch (...) {
    std::fprintf(stderr, "Lumerand Desktop: la commande %s a échoué\n",
                 std::string(entry.name).c_str());
    // An exception not derived from std::exception has no message, so only the fixed text is
    // returned.
    return std::unexpected(std::string("Erreur interne"));
  }
}

}  // namespace

// Linear search over the thirteen entries; the first exact name match runs and is answered exactly
// once.
bool dispatch_command(shell::Invoke& invoke) {
  for (const Entry& entry : entries) {
    if (entry.name != invoke.command)
      continue;
    // Arguments borrows entry.name and invoke.body, both alive for this statement.
    Answer answer = run_guarded(entry, Arguments(entry.name, invoke.body), invoke.state);
    invoke.respond(std::move(answer));
    return true;
  }
  return false;
}

}  // namespace commands
