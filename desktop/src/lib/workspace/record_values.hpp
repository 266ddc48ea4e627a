// Records to and from in-memory JSON values: command payloads, pulled snapshots, the view.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "lib/workspace/records.hpp"
#include "platform/json/value.hpp"

namespace workspace {

// Objects with every field, keys in sorted order (floats NaN/inf as null).
[[nodiscard]] json::Value write_bien_value(const Bien& bien);
[[nodiscard]] json::Value write_locataire_value(const Locataire& locataire);
[[nodiscard]] json::Value write_paiement_value(const Paiement& paiement);
[[nodiscard]] json::Value write_charge_value(const Charge& charge);
[[nodiscard]] json::Value write_chat_turn_value(const ChatTurn& turn);

// A list of records as an array of their values, in list order.
template <class Record>
[[nodiscard]] json::Array write_list_value(const std::vector<Record>& records,
                                           json::Value (*write)(const Record&)) {
  json::Array values;
  values.reserve(records.size());
  for (const auto& record : records) values.push_back(write(record));
  return values;
}

// Command payloads: the argument value stays the caller's. Errors carry no position.
[[nodiscard]] std::expected<Bien, std::string> read_bien_payload(const json::Value& value);
[[nodiscard]] std::expected<Locataire, std::string> read_locataire_payload(
    const json::Value& value);
[[nodiscard]] std::expected<Paiement, std::string> read_paiement_payload(const json::Value& value);
[[nodiscard]] std::expected<Charge, std::string> read_charge_payload(const json::Value& value);

// The object halves of the payload and snapshot readers.
[[nodiscard]] std::expected<Bien, std::string> read_bien_payload_object(const json::Object& object);
[[nodiscard]] std::expected<Locataire, std::string> read_locataire_payload_object(
    const json::Object& object);
[[nodiscard]] std::expected<Paiement, std::string> read_paiement_payload_object(
    const json::Object& object);
[[nodiscard]] std::expected<Charge, std::string> read_charge_payload_object(
    const json::Object& object);
[[nodiscard]] std::expected<Bien, std::string> read_bien_value_object(json::Object&& object);
[[nodiscard]] std::expected<Locataire, std::string> read_locataire_value_object(
    json::Object&& object);
[[nodiscard]] std::expected<Paiement, std::string> read_paiement_value_object(
    json::Object&& object);
[[nodiscard]] std::expected<Charge, std::string> read_charge_value_object(json::Object&& object);

// Pulled snapshot elements and lists: the value is used up (texts moved out).
// A list is read whole or not at all.
[[nodiscard]] std::expected<Bien, std::string> read_bien_value(json::Value&& value);
[[nodiscard]] std::expected<Locataire, std::string> read_locataire_value(json::Value&& value);
[[nodiscard]] std::expected<Paiement, std::string> read_paiement_value(json::Value&& value);
[[nodiscard]] std::expected<Charge, std::string> read_charge_value(json::Value&& value);
[[nodiscard]] std::expected<std::vector<Bien>, std::string> read_bien_list_value(
    json::Value&& value);
[[nodiscard]] std::expected<std::vector<Locataire>, std::string> read_locataire_list_value(
    json::Value&& value);
[[nodiscard]] std::expected<std::vector<Paiement>, std::string> read_paiement_list_value(
    json::Value&& value);
[[nodiscard]] std::expected<std::vector<Charge>, std::string> read_charge_list_value(
    json::Value&& value);

}  // namespace workspace
