// The records read from and written to the state file's text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/workspace/records.hpp"
#include "platform/json/text_reader.hpp"
#include "platform/json/writer.hpp"

namespace workspace {

// The whole state file: exactly one AppState (object or array form), only
// white space around it. Errors end with " at line L column C".
[[nodiscard]] std::expected<AppState, std::string> read_app_state_file(std::string_view text);

// The complete state-file text, records in declaration order, no final line break.
[[nodiscard]] std::string write_app_state_file(const AppState& state);
// The same text with `sync` written in place of the workspace's own.
[[nodiscard]] std::string write_app_state_file(const AppState& state, const SyncState& sync);

// Key matchers: the field's number in declaration order, or nullopt (skip).
std::optional<std::size_t> app_state_field_index(std::string_view key);
std::optional<std::size_t> sync_state_field_index(std::string_view key);
std::optional<std::size_t> bien_field_index(std::string_view key);
std::optional<std::size_t> locataire_field_index(std::string_view key);
std::optional<std::size_t> paiement_field_index(std::string_view key);
std::optional<std::size_t> charge_field_index(std::string_view key);

// What ends "invalid type: …, expected {expected}" for a whole record, and
// "invalid length n, expected {array_form}" for a short array form.
struct RecordExpectingTexts {
  std::string_view expected;
  std::string_view array_form;
};
template <class Record>
inline constexpr RecordExpectingTexts record_expecting_texts{};
template <>
inline constexpr RecordExpectingTexts record_expecting_texts<AppState>{
    "struct AppState", "struct AppState with 6 elements"};
template <>
inline constexpr RecordExpectingTexts record_expecting_texts<SyncState>{
    "struct SyncState", "struct SyncState with 5 elements"};
template <>
inline constexpr RecordExpectingTexts record_expecting_texts<Bien>{"struct Bien",
                                                                   "struct Bien with 10 elements"};
template <>
inline constexpr RecordExpectingTexts record_expecting_texts<Locataire>{
    "struct Locataire", "struct Locataire with 7 elements"};
template <>
inline constexpr RecordExpectingTexts record_expecting_texts<Paiement>{
    "struct Paiement", "struct Paiement with 7 elements"};
template <>
inline constexpr RecordExpectingTexts record_expecting_texts<Charge>{
    "struct Charge", "struct Charge with 5 elements"};
template <>
inline constexpr RecordExpectingTexts record_expecting_texts<ChatTurn>{
    "struct ChatTurn", "struct ChatTurn with 2 elements"};

// One record, or one array of records, at the reader's position (object or
// array form). On failure nothing is kept; the error carries the position.
[[nodiscard]] std::expected<SyncState, std::string> read_sync_state_file(json::TextReader& in);
[[nodiscard]] std::expected<Bien, std::string> read_bien_file(json::TextReader& in);
[[nodiscard]] std::expected<Locataire, std::string> read_locataire_file(json::TextReader& in);
[[nodiscard]] std::expected<Paiement, std::string> read_paiement_file(json::TextReader& in);
[[nodiscard]] std::expected<Charge, std::string> read_charge_file(json::TextReader& in);
[[nodiscard]] std::expected<ChatTurn, std::string> read_chat_turn_file(json::TextReader& in);
[[nodiscard]] std::expected<std::vector<Bien>, std::string> read_bien_list_file(
    json::TextReader& in);
[[nodiscard]] std::expected<std::vector<Locataire>, std::string> read_locataire_list_file(
    json::TextReader& in);
[[nodiscard]] std::expected<std::vector<Paiement>, std::string> read_paiement_list_file(
    json::TextReader& in);
[[nodiscard]] std::expected<std::vector<Charge>, std::string> read_charge_list_file(
    json::TextReader& in);
[[nodiscard]] std::expected<std::vector<ChatTurn>, std::string> read_chat_turn_list_file(
    json::TextReader& in);

// One record as a value of the state-file layout, members in declaration order.
void write_sync_state_file(const SyncState& sync, json::PrettyWriter& out);
void write_bien_file(const Bien& bien, json::PrettyWriter& out);
void write_locataire_file(const Locataire& locataire, json::PrettyWriter& out);
void write_paiement_file(const Paiement& paiement, json::PrettyWriter& out);
void write_charge_file(const Charge& charge, json::PrettyWriter& out);
void write_chat_turn_file(const ChatTurn& turn, json::PrettyWriter& out);

// One member of the object being written: its key, then its value.
void write_named_field(json::PrettyWriter& out, std::string_view key, std::string_view text);
void write_named_field(json::PrettyWriter& out, std::string_view key, double value);
void write_named_field(json::PrettyWriter& out, std::string_view key, std::uint32_t value);
void write_named_field(json::PrettyWriter& out, std::string_view key, std::int32_t value);
void write_named_field(json::PrettyWriter& out, std::string_view key, bool value);

}  // namespace workspace
