// Writing the state file's text straight from the records, in declaration order.
#include "lib/workspace/state_text.hpp"

#include "lib/workspace/field_rules.hpp"

namespace workspace {
namespace {

// Writes one object with a member for each Rules field in order. The member's type picks the
// write_named_field overload, and std::string fields use the string_view one.
template <class R>
void write_record(const R& record, json::PrettyWriter& out) {
  out.begin_object();
  for (const auto& field : fields::Rules<R>::fields)
    std::visit([&](auto member) { write_named_field(out, field.name, record.*member); },
               field.member);
  out.end_object();
}

// Writes the key, then an array of records, each written by write_one in list order. An empty list
// still writes its key and "[]".
template <class R>
void write_list(json::PrettyWriter& out, std::string_view key, const std::vector<R>& records,
                void (*write_one)(const R&, json::PrettyWriter&)) {
  out.key(key);
  out.begin_array();
  for (const R& record : records) write_one(record, out);
  out.end_array();
}

}  // namespace

void write_named_field(json::PrettyWriter& out, std::string_view key, std::string_view text) {
  out.key(key);
  out.value_string(text);
}
void write_named_field(json::PrettyWriter& out, std::string_view key, double value) {
  out.key(key);
  out.value_float(value);
}
void write_named_field(json::PrettyWriter& out, std::string_view key, std::uint32_t value) {
  out.key(key);
  out.value_uint(value);
}
void write_named_field(json::PrettyWriter& out, std::string_view key, std::int32_t value) {
  out.key(key);
  out.value_int(value);
}
void write_named_field(json::PrettyWriter& out, std::string_view key, bool value) {
  out.key(key);
  out.value_bool(value);
}

void write_sync_state_file(const SyncState& sync, json::PrettyWriter& out) {
  write_record(sync, out);
}
void write_bien_file(const Bien& bien, json::PrettyWriter& out) {
  write_record(bien, out);
}
void write_locataire_file(const Locataire& locataire, json::PrettyWriter& out) {
  write_record(locataire, out);
}
void write_paiement_file(const Paiement& paiement, json::PrettyWriter& out) {
  write_record(paiement, out);
}
void write_charge_file(const Charge& charge, json::PrettyWriter& out) {
  write_record(charge, out);
}
void write_chat_turn_file(const ChatTurn& turn, json::PrettyWriter& out) {
  write_record(turn, out);
}

// Writes the workspace's own sync, token included.
std::string write_app_state_file(const AppState& state) {
  return write_app_state_file(state, state.sync);
}

// save_state calls this with a copy of sync whose token is cleared, so the file holds "" for it.
std::string write_app_state_file(const AppState& state, const SyncState& sync) {
  std::string text;
  const std::size_t records = state.biens.size() + state.locataires.size() +
                              state.paiements.size() + state.charges.size() + state.chat.size();
  // A capacity hint of 512 bytes plus 320 per record; 10 records reserve 3712 bytes. Longer text
  // simply grows the string.
  text.reserve(512 + records * 320);
  json::PrettyWriter out(text);
  // Members follow read_app_state's indexes 0 to 5. Each key therefore matches read_fields' guess
  // of the next member and takes its fast path when the white space also matches.
  out.begin_object();
  out.key("sync");
  write_sync_state_file(sync, out);
  write_list(out, "biens", state.biens, write_bien_file);
  write_list(out, "locataires", state.locataires, write_locataire_file);
  write_list(out, "paiements", state.paiements, write_paiement_file);
  write_list(out, "charges", state.charges, write_charge_file);
  write_list(out, "chat", state.chat, write_chat_turn_file);
  out.end_object();
  return text;
}

}  // namespace workspace
