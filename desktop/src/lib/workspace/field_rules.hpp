// Each record's fields in declaration order: names, members, which are required.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "lib/workspace/records.hpp"
#include "lib/workspace/state_text.hpp"

namespace workspace::fields {

// A pointer to one member of R, of one of the five field types. Readers and writers visit it to
// act on that member with its own type.
template <class R>
using Member =
    std::variant<std::string R::*, double R::*, std::uint32_t R::*, std::int32_t R::*, bool R::*>;

template <class R>
struct Field {
  std::string_view name;
  Member<R> member;
  // A required field absent from an object gives missing_field. One missing from a too-short array
  // gives invalid_length.
  bool required;
};

// The rules of one record: Rules<R>::fields, in declaration order.
template <class R>
struct Rules;

template <>
struct Rules<SyncState> {
  // Every sync field is optional, so an empty object reads as a default SyncState.
  static constexpr std::array<Field<SyncState>, 5> fields{{
      {"base_url", &SyncState::base_url, false},
      {"token", &SyncState::token, false},
      {"last_ping", &SyncState::last_ping, false},
      {"last_error", &SyncState::last_error, false},
      {"last_sync", &SyncState::last_sync, false},
  }};
};

template <>
struct Rules<Bien> {
  // This order is the array form's order: element i is read into fields[i]. Writers instead emit
  // the fields sorted by name.
  static constexpr std::array<Field<Bien>, 10> fields{{
      {"id", &Bien::id, true},
      {"nom", &Bien::nom, true},
      {"type_bien", &Bien::type_bien, false},
      {"adresse", &Bien::adresse, false},
      {"ville", &Bien::ville, false},
      {"code_postal", &Bien::code_postal, false},
      {"surface", &Bien::surface, false},
      {"prix_achat", &Bien::prix_achat, false},
      {"credit_mensualite", &Bien::credit_mensualite, false},
      {"notes", &Bien::notes, false},
  }};
};

template <>
struct Rules<Locataire> {
  static constexpr std::array<Field<Locataire>, 7> fields{{
      {"id", &Locataire::id, true},
      {"bien_id", &Locataire::bien_id, true},
      {"nom", &Locataire::nom, true},
      {"email", &Locataire::email, false},
      {"loyer", &Locataire::loyer, false},
      {"charges", &Locataire::charges, false},
      {"actif", &Locataire::actif, false},
  }};
};

template <>
struct Rules<Paiement> {
  // Every field but statut is required, so a paiement array shorter than six elements is refused.
  static constexpr std::array<Field<Paiement>, 7> fields{{
      {"id", &Paiement::id, true},
      {"bien_id", &Paiement::bien_id, true},
      {"locataire_id", &Paiement::locataire_id, true},
      {"mois", &Paiement::mois, true},
      {"annee", &Paiement::annee, true},
      {"montant", &Paiement::montant, true},
      {"statut", &Paiement::statut, false},
  }};
};

template <>
struct Rules<Charge> {
  static constexpr std::array<Field<Charge>, 5> fields{{
      {"id", &Charge::id, true},
      {"bien_id", &Charge::bien_id, true},
      {"categorie", &Charge::categorie, false},
      {"libelle", &Charge::libelle, false},
      {"montant", &Charge::montant, true},
  }};
};

template <>
struct Rules<ChatTurn> {
  static constexpr std::array<Field<ChatTurn>, 2> fields{{
      {"role", &ChatTurn::role, true},
      {"text", &ChatTurn::text, true},
  }};
};

// The names of AppState's members; only `sync` is required.
inline constexpr std::array<std::string_view, 6> app_state_names{
    "sync", "biens", "locataires", "paiements", "charges", "chat"};

// A linear search that returns the first matching position, or nullopt when the key is absent.
template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& names,
                                    std::string_view key) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == key)
      return i;
  return std::nullopt;
}

// Unknown keys give nullopt, which object readers skip rather than refuse.
template <class R>
std::optional<std::size_t> field_index(std::string_view key) {
  const auto& all = Rules<R>::fields;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].name == key)
      return i;
  return std::nullopt;
}

// The one-line messages shared by both roads.
inline std::string missing_field(std::string_view name) {
  // Names are wrapped in backticks: missing_field("nom") gives "missing field `nom`".
  return "missing field `" + std::string(name) + "`";
}
inline std::string duplicate_field(std::string_view name) {
  return "duplicate field `" + std::string(name) + "`";
}
inline std::string invalid_type(std::string_view found, std::string_view expected) {
  return "invalid type: " + std::string(found) + ", expected " + std::string(expected);
}
inline std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}
inline std::string invalid_length(std::size_t n, std::string_view expected) {
  // invalid_length(3, "x") gives "invalid length 3, expected x".
  return "invalid length " + std::to_string(n) + ", expected " + std::string(expected);
}

// The expected text of each field type.
template <class T>
constexpr std::string_view expected_of() {
  // Any type not matched above falls to "a boolean", which fits because bool is Member's only
  // other type.
  if constexpr (std::is_same_v<T, std::string>)
    return "a string";
  else if constexpr (std::is_same_v<T, double>)
    return "f64";
  else if constexpr (std::is_same_v<T, std::uint32_t>)
    return "u32";
  else if constexpr (std::is_same_v<T, std::int32_t>)
    return "i32";
  else
    return "a boolean";
}

// expected_fewer_elements is used when an array has more elements than the record has fields.
inline constexpr std::string_view expected_sequence = "a sequence";
inline constexpr std::string_view expected_fewer_elements = "fewer elements in array";

}  // namespace workspace::fields
