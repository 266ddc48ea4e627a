// Records to and from in-memory JSON values: command payloads, pulled snapshots, the view.
#include "lib/workspace/record_values.hpp"

#include <algorithm>
#include <array>

#include "lib/workspace/field_rules.hpp"
#include "platform/json/found.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace workspace {
namespace {

using fields::Rules;

// V is `const json::Value` for a payload (texts copied) or `json::Value`
// for a snapshot (texts moved out).
template <class T, class V>
std::expected<void, std::string> read_field(T& target, V& value) {
  // The same expected text is used in both the type and the value error below.
  constexpr std::string_view expected = fields::expected_of<T>();
  if constexpr (std::is_same_v<T, std::string>) {
    // Only a JSON string is accepted. A const value is copied, while a snapshot's text is moved
    // out of it.
    if (auto* text = value.as_string()) {
      if constexpr (std::is_const_v<V>)
        target = *text;
      else
        target = std::move(*text);
      return {};
    }
  } else if constexpr (std::is_same_v<T, double>) {
    // Any JSON number is accepted and converted, so the integer 3 reads as 3.0.
    if (const auto* d = value.as_double()) {
      target = *d;
      return {};
    }
    if (const auto* u = value.as_uint()) {
      target = static_cast<double>(*u);
      return {};
    }
    if (const auto* i = value.as_int()) {
      target = static_cast<double>(*i);
      return {};
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    if (const auto* b = value.as_bool()) {
      target = *b;
      return {};
    }
  } else {
    // Both bounds are widened so that they can be compared with the stored integers. For u32, low
    // is 0, so 5 is accepted and -1 fails the check.
    constexpr auto low = static_cast<std::int64_t>(std::numeric_limits<T>::min());
    constexpr auto high = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    const auto* u = value.as_uint();
    const auto* i = value.as_int();
    if ((u && *u <= high) || (i && *i >= low)) {
      target = u ? static_cast<T>(*u) : static_cast<T>(*i);
      return {};
    }
    // A number outside T's range is an invalid_value error. Any other kind of value falls through
    // to invalid_type.
    if (u || i)
      return std::unexpected(fields::invalid_value(json::describe_found(value), expected));
  }
  return std::unexpected(fields::invalid_type(json::describe_found(value), expected));
}

template <class R, class V>
std::expected<void, std::string> read_field_at(R& record, std::size_t index, V& value) {
  // Reads the value into the member that field index names, with that member's own type.
  return std::visit([&](auto member) { return read_field(record.*member, value); },
                    Rules<R>::fields[index].member);
}

// O is `const json::Object` (payload) or `json::Object` (snapshot).
template <class R, class O>
std::expected<R, std::string> read_object(O& object) {
  constexpr auto& all = Rules<R>::fields;
  R record{};
  // Marks which fields were present so that the required ones can be checked after the loop.
  std::array<bool, all.size()> given{};
  // Members come in key order, which decides the reported error.
  for (auto& [key, member] : object) {
    const auto index = fields::field_index<R>(key);
    if (!index)
      continue;
    auto read = read_field_at(record, *index, member);
    if (!read)
      return std::unexpected(std::move(read).error());
    given[*index] = true;
  }
  // The required check runs only after every member is read, so a bad value is reported before a
  // missing field.
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i].required && !given[i])
      return std::unexpected(fields::missing_field(all[i].name));
  return record;
}

template <class R, class V>
std::expected<R, std::string> read_record(V& value) {
  constexpr auto& all = Rules<R>::fields;
  constexpr RecordExpectingTexts texts = record_expecting_texts<R>;
  // Accepts the object form by key or the array form by position. Any other value is a type error.
  if (auto* object = value.as_object())
    return read_object<R>(*object);
  auto* array = value.as_array();
  if (!array)
    return std::unexpected(fields::invalid_type(json::describe_found(value), texts.expected));
  R record{};
  for (std::size_t i = 0; i < all.size(); ++i) {
    // A short array is allowed when its missing tail is optional. A two-element Bien keeps
    // defaults for fields 2 to 9, but a three-element Paiement fails at "mois" with
    // invalid_length(3).
    if (i >= array->size()) {
      if (all[i].required)
        return std::unexpected(fields::invalid_length(i, texts.array_form));
      continue;
    }
    auto read = read_field_at(record, i, (*array)[i]);
    if (!read)
      return std::unexpected(std::move(read).error());
  }
  // The length check comes after the leading elements are read, so a bad element is reported
  // first.
  if (array->size() > all.size())
    return std::unexpected(fields::invalid_length(array->size(), fields::expected_fewer_elements));
  return record;
}

// The first bad record fails the whole list, and no partial list is returned.
template <class R>
std::expected<std::vector<R>, std::string> read_list(json::Value& value) {
  auto* array = value.as_array();
  if (!array)
    return std::unexpected(
        fields::invalid_type(json::describe_found(value), fields::expected_sequence));
  std::vector<R> records;
  records.reserve(array->size());
  for (json::Value& element : *array) {
    auto record = read_record<R>(element);
    if (!record)
      return std::unexpected(std::move(record).error());
    records.push_back(std::move(*record));
  }
  return records;
}

json::Value field_value(const std::string& text) {
  return json::Value(text);
}
// A non-finite number is written as null, as the view's figures are.
json::Value field_value(double value) {
  return std::isfinite(value) ? json::Value(value) : json::Value(nullptr);
}
json::Value field_value(std::uint32_t value) {
  return json::Value(value);
}
json::Value field_value(std::int32_t value) {
  return json::Value(value);
}
json::Value field_value(bool value) {
  return json::Value(value);
}

template <class R>
json::Value write_record(const R& record) {
  // The fields in key order, worked out once, so that every member is appended.
  static const auto by_key = [] {
    std::array<std::size_t, std::size(Rules<R>::fields)> order{};
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) {
      return std::string_view(Rules<R>::fields[a].name) <
             std::string_view(Rules<R>::fields[b].name);
    });
    return order;
  }();
  json::Object object;
  // The two extra slots are for the cashflow and locataire members that the bien view adds.
  object.reserve(by_key.size() + 2);  // room for the view's figures
  for (std::size_t i : by_key) {
    const auto& field = Rules<R>::fields[i];
    std::visit(
        [&](auto member) { object.emplace(std::string(field.name), field_value(record.*member)); },
        field.member);
  }
  return object;
}

}  // namespace

json::Value write_bien_value(const Bien& bien) {
  return write_record(bien);
}
json::Value write_locataire_value(const Locataire& locataire) {
  return write_record(locataire);
}
json::Value write_paiement_value(const Paiement& paiement) {
  return write_record(paiement);
}
json::Value write_charge_value(const Charge& charge) {
  return write_record(charge);
}
json::Value write_chat_turn_value(const ChatTurn& turn) {
  return write_record(turn);
}

// Payload readers take const values, so texts are copied. They accept both the object and the
// array form.
std::expected<Bien, std::string> read_bien_payload(const json::Value& value) {
  return read_record<Bien>(value);
}
std::expected<Locataire, std::string> read_locataire_payload(const json::Value& value) {
  return read_record<Locataire>(value);
}
std::expected<Paiement, std::string> read_paiement_payload(const json::Value& value) {
  return read_record<Paiement>(value);
}
std::expected<Charge, std::string> read_charge_payload(const json::Value& value) {
  return read_record<Charge>(value);
}

// Object form only. The members are copied out of the object.
std::expected<Bien, std::string> read_bien_payload_object(const json::Object& object) {
  return read_object<Bien>(object);
}
std::expected<Locataire, std::string> read_locataire_payload_object(const json::Object& object) {
  return read_object<Locataire>(object);
}
std::expected<Paiement, std::string> read_paiement_payload_object(const json::Object& object) {
  return read_object<Paiement>(object);
}
std::expected<Charge, std::string> read_charge_payload_object(const json::Object& object) {
  return read_object<Charge>(object);
}

// Inside the function the named object is a non-const lvalue, so its texts are moved out during
// the read.
std::expected<Bien, std::string> read_bien_value_object(json::Object&& object) {
  return read_object<Bien>(object);
}
std::expected<Locataire, std::string> read_locataire_value_object(json::Object&& object) {
  return read_object<Locataire>(object);
}
std::expected<Paiement, std::string> read_paiement_value_object(json::Object&& object) {
  return read_object<Paiement>(object);
}
std::expected<Charge, std::string> read_charge_value_object(json::Object&& object) {
  return read_object<Charge>(object);
}

// Accepts either form and moves texts out of the value.
std::expected<Bien, std::string> read_bien_value(json::Value&& value) {
  return read_record<Bien>(value);
}
std::expected<Locataire, std::string> read_locataire_value(json::Value&& value) {
  return read_record<Locataire>(value);
}
std::expected<Paiement, std::string> read_paiement_value(json::Value&& value) {
  return read_record<Paiement>(value);
}
std::expected<Charge, std::string> read_charge_value(json::Value&& value) {
  return read_record<Charge>(value);
}

// The value must be an array of records in either form.
std::expected<std::vector<Bien>, std::string> read_bien_list_value(json::Value&& value) {
  return read_list<Bien>(value);
}
std::expected<std::vector<Locataire>, std::string> read_locataire_list_value(json::Value&& value) {
  return read_list<Locataire>(value);
}
std::expected<std::vector<Paiement>, std::string> read_paiement_list_value(json::Value&& value) {
  return read_list<Paiement>(value);
}
std::expected<std::vector<Charge>, std::string> read_charge_list_value(json::Value&& value) {
  return read_list<Charge>(value);
}

}  // namespace workspace
