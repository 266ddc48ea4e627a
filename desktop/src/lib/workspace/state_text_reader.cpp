// Reading the records straight from the state file's text, without a tree in between.
#include "lib/workspace/state_text.hpp"

#include "lib/workspace/field_rules.hpp"
#include "platform/json/found.hpp"
#include "platform/json/messages.hpp"
#include "platform/try.hpp"

#include <limits>
#include <type_traits>
#include <utility>

namespace workspace {
namespace {

using fields::Rules;
using json::TextReader;

// Field names and required flags of a record, as the member loop needs them.
template <class R>
struct Shape {
  // Built at compile time from Rules<R>::fields, so the array form's element order and the member
  // loop's guesses both follow the Rules order.
  static constexpr std::size_t count = Rules<R>::fields.size();
  static constexpr auto names = [] {
    std::array<std::string_view, count> out{};
    for (std::size_t i = 0; i < count; ++i) out[i] = Rules<R>::fields[i].name;
    return out;
  }();
  static constexpr auto required = [] {
    std::array<bool, count> out{};
    for (std::size_t i = 0; i < count; ++i) out[i] = Rules<R>::fields[i].required;
    return out;
  }();
};

// AppState has no Rules entry because its members are lists, so its names come from
// app_state_names. Only sync (index 0) is required.
template <>
struct Shape<AppState> {
  static constexpr std::size_t count = 6;
  static constexpr auto names = fields::app_state_names;
  static constexpr std::array<bool, 6> required{true, false, false, false, false, false};
};

// The message gets the reader's current line and column, after whatever was just consumed.
std::unexpected<std::string> fail_here(const TextReader& in, std::string_view message) {
  return std::unexpected(in.error_here(message));
}

// The record at the reader's position, object or array form; each field
// given is handed to `read_field(index)`.
template <class R, class ReadField>
std::expected<void, std::string> read_fields(TextReader& in, ReadField&& read_field) {
  using S = Shape<R>;
  constexpr RecordExpectingTexts texts = record_expecting_texts<R>;
  // The first token picks the form: '{' for object members by key, '[' for fields by position,
  // anything else is a type error.
  const int c = in.peek_token();
  if (c == '{') {
    in.eat();
    std::array<bool, S::count> given{};
    bool first = true;
    // Files we wrote have their members in declaration order, each after
    // the same white space as the first one.
    std::size_t likely = 0;
    // The text that led into the first key. It stays empty when that text was empty, and then the
    // fast path below never runs.
    std::string_view white;
    for (;;) {
      std::optional<std::size_t> index;
      // Fast path: when the next member starts with the remembered white space and the name after
      // the last matched field, the generic separator and key parsing is skipped.
      if (!white.empty() && likely < S::count && !given[likely] &&
          in.take_member(white, S::names[likely])) {
        index = likely++;
        TRY(read_field(*index));
        given[*index] = true;
        continue;
      }
      const std::size_t before = in.index();
      if (!TRY(in.next_member(first)))
        break;
      // Taken once, from the first member only: the text between the start position and the
      // reader's position, minus its last character.
      if (white.empty() && likely == 0)
        white = in.text().substr(before, in.index() - 1 - before);
      // The expected name is tried before a general string read. That read costs more and gives an
      // index from a search of all names.
      if (likely < S::count && in.take_key(S::names[likely]))
        index = likely;
      else
        index = fields::index_of(S::names, TRY(in.read_string()));
      // A known key moves the guess to the field after it. An unknown key leaves the guess where
      // it was.
      likely = index ? *index + 1 : likely;
      // Refused before its value is read, even when both values are equal.
      if (index && given[*index])
        return fail_here(in, fields::duplicate_field(S::names[*index]));
      TRY(in.expect_colon());
      // Keys matching no field are accepted and their value is skipped whole, of whatever type.
      if (!index) {
        TRY(in.skip_value());
        continue;
      }
      TRY(read_field(*index));
      given[*index] = true;
    }
    // Consumes the closing '}', so a missing-field error reports the position just past the
    // object.
    in.eat();
    for (std::size_t i = 0; i < S::count; ++i)
      if (S::required[i] && !given[i])
        return fail_here(in, fields::missing_field(S::names[i]));
    return {};
  }
  if (c == '[') {
    in.eat();
    bool first = true;
    // Element i fills field i. For AppState, "[]" stops at i = 0 on the required sync and fails
    // with "invalid length 0, expected struct AppState with 6 elements".
    for (std::size_t i = 0; i < S::count; ++i) {
      if (TRY(in.next_element(first))) {
        TRY(read_field(i));
        continue;
      }
      // Fields with a default take it; a required one ends the read.
      if (S::required[i]) {
        in.eat();
        return fail_here(in, fields::invalid_length(i, texts.array_form));
      }
    }
    // All fields are read, so only ']' may follow. A ',' then ']' is a trailing comma, and
    // anything else, including further elements, is trailing characters.
    const int next = in.peek_token();
    if (next == ']') {
      in.eat();
      return {};
    }
    if (next < 0)
      return std::unexpected(in.error_peek(json::messages::eof_list));
    if (next == ',') {
      in.eat();
      if (in.peek_token() == ']')
        return std::unexpected(in.error_peek(json::messages::trailing_comma));
    }
    return std::unexpected(in.error_peek(json::messages::trailing_characters));
  }
  if (c < 0)
    return std::unexpected(in.error_peek(json::messages::eof_value));
  // For example, a string where a Bien is wanted gives "invalid type: …, expected struct Bien",
  // with the description taken from the next value.
  const std::string found = TRY(in.describe_next());
  return fail_here(in, fields::invalid_type(found, texts.expected));
}

// Reads one scalar into a string, double, bool, uint32 or int32 field. Any token the type does not
// accept falls through to the invalid-type error at the end.
template <class T>
std::expected<void, std::string> read_text_field(TextReader& in, T& target) {
  constexpr std::string_view expected = fields::expected_of<T>();
  const int c = in.peek_token();
  if (c < 0)
    return std::unexpected(in.error_peek(json::messages::eof_value));
  // A JSON number can only start with '-' or a digit. A leading '+' or '.' is not a number here.
  const bool number = c == '-' || (c >= '0' && c <= '9');
  if constexpr (std::is_same_v<T, std::string>) {
    if (c == '"') {
      in.eat();
      target.assign(TRY(in.read_string()));
      return {};
    }
  } else if constexpr (std::is_same_v<T, double>) {
    // Divisors for the fast path. digits 125 with fraction 1 gives 125 / 1e1 = 12.5. A negative
    // fraction means no fractional part was present.
    static constexpr double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    std::uint64_t digits = 0;
    int fraction = 0;
    // Negative numbers and anything the small-number scan declines go through the general number
    // reader.
    if (c != '-' && number && in.take_small_number(digits, fraction)) {
      target = fraction < 0 ? static_cast<double>(digits)
                            : static_cast<double>(digits) / powers[fraction];
      return {};
    }
    // Integers are converted to double. Those above 2^53 may round to the nearest representable
    // double.
    if (number) {
      const json::Number n = TRY(in.read_number());
      switch (n.kind) {
        case json::Number::Kind::UInt:
          target = static_cast<double>(n.uint_value);
          break;
        case json::Number::Kind::Int:
          target = static_cast<double>(n.int_value);
          break;
        case json::Number::Kind::Double:
          target = n.double_value;
          break;
      }
      return {};
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    if (c == 't' || c == 'f') {
      in.eat();
      // The first letter has already been eaten and decides the rest that must follow: "t" needs
      // "rue", "f" needs "alse".
      TRY(in.read_ident(c == 't' ? "rue" : "alse"));
      target = c == 't';
      return {};
    }
  } else {
    if (number) {
      // For uint32, low is 0 and high is 4294967295. For int32 they are the type's limits, widened
      // so the parsed 64-bit values compare without overflow.
      constexpr auto low = static_cast<std::int64_t>(std::numeric_limits<T>::min());
      constexpr auto high = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
      std::uint64_t digits = 0;
      int fraction = 0;
      const std::size_t start = in.index();
      if (c != '-' && in.take_small_number(digits, fraction)) {
        // An integer without a fraction that fits is stored at once. For mois, "5000000000"
        // exceeds high, so the reader rewinds and read_number reports it as an invalid value.
        if (fraction < 0 && digits <= high) {
          target = static_cast<T>(digits);
          return {};
        }
        in.rewind(start);  // the general road words the refusal
      }
      const json::Number n = TRY(in.read_number());
      switch (n.kind) {
        case json::Number::Kind::UInt:
          if (n.uint_value > high)
            return fail_here(in,
                             fields::invalid_value(json::describe_integer(n.uint_value), expected));
          target = static_cast<T>(n.uint_value);
          return {};
        case json::Number::Kind::Int:
          // Only the lower bound is checked for this kind. For mois, -1 is below low = 0 and is
          // refused naming -1.
          if (n.int_value < low)
            return fail_here(in,
                             fields::invalid_value(json::describe_integer(n.int_value), expected));
          target = static_cast<T>(n.int_value);
          return {};
        // Any float is refused for an integer field, even one like 3.0.
        case json::Number::Kind::Double:
          return fail_here(in,
                           fields::invalid_type(json::describe_float(n.double_value), expected));
      }
    }
  }
  const std::string found = TRY(in.describe_next());
  return fail_here(in, fields::invalid_type(found, expected));
}

template <class R>
std::expected<void, std::string> read_record_into(TextReader& in, R& record) {
  // Maps the field index to its member pointer in Rules and reads the value straight into that
  // member of record.
  return read_fields<R>(in, [&](std::size_t index) {
    return std::visit([&](auto member) { return read_text_field(in, record.*member); },
                      Rules<R>::fields[index].member);
  });
}

template <class R>
std::expected<R, std::string> read_record(TextReader& in) {
  // Value-initialised, so fields the text omits keep the defaults declared in records.hpp.
  R record{};
  TRY(read_record_into(in, record));
  return record;
}

// Elements are read in place; on failure the whole list is dropped.
template <class R>
std::expected<std::vector<R>, std::string> read_list(TextReader& in) {
  const int c = in.peek_token();
  if (c < 0)
    return std::unexpected(in.error_peek(json::messages::eof_value));
  if (c != '[') {
    const std::string found = TRY(in.describe_next());
    return fail_here(in, fields::invalid_type(found, fields::expected_sequence));
  }
  in.eat();
  std::vector<R> records;
  bool first = true;
  while (TRY(in.next_element(first))) TRY(read_record_into(in, records.emplace_back()));
  // Consumes the closing ']' that ended the element loop.
  in.eat();
  return records;
}

// Indexes follow AppState's names: 0 is sync, 1 to 4 the record lists, and 5 (default) chat. Each
// list replaces the member whole.
std::expected<AppState, std::string> read_app_state(TextReader& in) {
  AppState state;
  TRY(read_fields<AppState>(in, [&](std::size_t index) -> std::expected<void, std::string> {
    switch (index) {
      case 0:
        state.sync = TRY(read_sync_state_file(in));
        break;
      case 1:
        state.biens = TRY(read_bien_list_file(in));
        break;
      case 2:
        state.locataires = TRY(read_locataire_list_file(in));
        break;
      case 3:
        state.paiements = TRY(read_paiement_list_file(in));
        break;
      case 4:
        state.charges = TRY(read_charge_list_file(in));
        break;
      default:
        state.chat = TRY(read_chat_turn_list_file(in));
        break;
    }
    return {};
  }));
  return state;
}

}  // namespace

std::expected<AppState, std::string> read_app_state_file(std::string_view text) {
  TextReader in(text);
  AppState state = TRY(read_app_state(in));
  // After the one AppState, any token but end of text, even a second value, is refused.
  if (in.peek_token() >= 0)
    return std::unexpected(in.error_peek(json::messages::trailing_characters));
  return state;
}

std::expected<SyncState, std::string> read_sync_state_file(TextReader& in) {
  return read_record<SyncState>(in);
}
std::expected<Bien, std::string> read_bien_file(TextReader& in) {
  return read_record<Bien>(in);
}
std::expected<Locataire, std::string> read_locataire_file(TextReader& in) {
  return read_record<Locataire>(in);
}
std::expected<Paiement, std::string> read_paiement_file(TextReader& in) {
  return read_record<Paiement>(in);
}
std::expected<Charge, std::string> read_charge_file(TextReader& in) {
  return read_record<Charge>(in);
}
std::expected<ChatTurn, std::string> read_chat_turn_file(TextReader& in) {
  return read_record<ChatTurn>(in);
}

std::expected<std::vector<Bien>, std::string> read_bien_list_file(TextReader& in) {
  return read_list<Bien>(in);
}
std::expected<std::vector<Locataire>, std::string> read_locataire_list_file(TextReader& in) {
  return read_list<Locataire>(in);
}
std::expected<std::vector<Paiement>, std::string> read_paiement_list_file(TextReader& in) {
  return read_list<Paiement>(in);
}
std::expected<std::vector<Charge>, std::string> read_charge_list_file(TextReader& in) {
  return read_list<Charge>(in);
}
std::expected<std::vector<ChatTurn>, std::string> read_chat_turn_list_file(TextReader& in) {
  return read_list<ChatTurn>(in);
}

// AppState matches against its own names array, since it has no Rules entry.
std::optional<std::size_t> app_state_field_index(std::string_view key) {
  return fields::index_of(fields::app_state_names, key);
}
std::optional<std::size_t> sync_state_field_index(std::string_view key) {
  return fields::field_index<SyncState>(key);
}
std::optional<std::size_t> bien_field_index(std::string_view key) {
  return fields::field_index<Bien>(key);
}
std::optional<std::size_t> locataire_field_index(std::string_view key) {
  return fields::field_index<Locataire>(key);
}
std::optional<std::size_t> paiement_field_index(std::string_view key) {
  return fields::field_index<Paiement>(key);
}
std::optional<std::size_t> charge_field_index(std::string_view key) {
  return fields::field_index<Charge>(key);
}

}  // namespace workspace
