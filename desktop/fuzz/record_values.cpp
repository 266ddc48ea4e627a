// The payload and snapshot readers on any parsed value: both roads agree,
// errors carry the library's wording without a position, an accepted record
// reads back from its own value, and a list fails exactly as its first bad
// element does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_check.hpp"
#include "lib/workspace/record_values.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

namespace {

// These are the error prefixes the record readers may produce; any other message fails the run.
bool library_wording(const std::string& message) {
  return message.starts_with("invalid type: ") || message.starts_with("invalid value: ") ||
         message.starts_with("invalid length ") || message.starts_with("missing field `");
}

// Reads one value two ways: from a const reference (payload road) and from a moved copy (value
// road). The two must agree on success, on the error text and on the record. An accepted record is
// then written to a value and read back by the payload road, which must give an equal record.
template <class Payload, class FromValue, class Write>
void one_record(const json::Value& value, Payload payload, FromValue from_value, Write write) {
  const auto by_payload = payload(value);
  // json::Value(value) makes the copy that is moved in, so `value` stays intact for the later
  // checks.
  const auto by_value = from_value(json::Value(value));
  fuzz::check(by_payload.has_value() == by_value.has_value(), "the two roads disagree",
              json::write_compact(value));
  if (!by_payload) {
    fuzz::check(by_payload.error() == by_value.error(), "the two roads give different errors",
                by_payload.error() + " / " + by_value.error());
    fuzz::check(library_wording(by_payload.error()), "unexpected error wording",
                by_payload.error());
    return;
  }
  fuzz::check(*by_payload == *by_value, "the two roads read different records");
  const json::Value written = write(*by_payload);
  const auto again = payload(written);
  fuzz::check(again.has_value() && *again == *by_payload,
              "a record does not read back from its own value", json::write_compact(written));
}

// Checks the list reader against reading each element alone. A non-array must fail with a message
// ending ", expected a sequence". An array must fail with the error of its first failing element
// or, if none fails, read exactly the records read one by one, in order, so an empty array reads
// as an empty list.
template <class FromValue, class List>
void one_list(const json::Value& value, FromValue from_value, List list) {
  const auto read = list(json::Value(value));
  const json::Array* elements = value.as_array();
  if (!elements) {
    fuzz::check(!read && read.error().ends_with(", expected a sequence"),
                "a list that is no array must fail as such");
    return;
  }
  using Record = typename std::decay_t<decltype(*read)>::value_type;
  std::vector<Record> expected;
  for (const json::Value& element : *elements) {
    auto record = from_value(json::Value(element));
    if (!record) {
      fuzz::check(!read && read.error() == record.error(),
                  "a list must fail with its first bad element's error");
      return;
    }
    expected.push_back(std::move(*record));
  }
  fuzz::check(read.has_value() && *read == expected, "a list of good elements must read whole");
}

// Runs the single-record and list checks on the whole value. When the value has a member named by
// snapshot_key, such as "biens", the list checks run again on that member.
template <class Payload, class FromValue, class List, class Write>
void record_type(const json::Value& value, const char* snapshot_key, Payload payload,
                 FromValue from_value, List list, Write write) {
  one_record(value, payload, from_value, write);
  one_list(value, from_value, list);
  if (const json::Value* member = value.find(snapshot_key))
    one_list(*member, from_value, list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parsed = json::parse(fuzz::as_text(data, size));
  if (!parsed)
    return 0;
  using namespace workspace;
  const json::Value& v = *parsed;
  // The same parsed value is tried as each of the four record types, so one reader may accept it
  // while the others refuse it.
  record_type(
      v, "biens", [](const json::Value& x) { return read_bien_payload(x); },
      [](json::Value&& x) { return read_bien_value(std::move(x)); },
      [](json::Value&& x) { return read_bien_list_value(std::move(x)); },
      [](const Bien& r) { return write_bien_value(r); });
  record_type(
      v, "locataires", [](const json::Value& x) { return read_locataire_payload(x); },
      [](json::Value&& x) { return read_locataire_value(std::move(x)); },
      [](json::Value&& x) { return read_locataire_list_value(std::move(x)); },
      [](const Locataire& r) { return write_locataire_value(r); });
  record_type(
      v, "paiements", [](const json::Value& x) { return read_paiement_payload(x); },
      [](json::Value&& x) { return read_paiement_value(std::move(x)); },
      [](json::Value&& x) { return read_paiement_list_value(std::move(x)); },
      [](const Paiement& r) { return write_paiement_value(r); });
  record_type(
      v, "charges", [](const json::Value& x) { return read_charge_payload(x); },
      [](json::Value&& x) { return read_charge_value(std::move(x)); },
      [](json::Value&& x) { return read_charge_list_value(std::move(x)); },
      [](const Charge& r) { return write_charge_value(r); });
  return 0;
}
