// read_app_state_file on any text: positioned errors; an accepted workspace
// writes and reads back the same, with a stable text; and the pulled-value
// readers accept the same lists with the same records.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "fuzz_check.hpp"
#include "lib/workspace/record_values.hpp"
#include "lib/workspace/state_text.hpp"
#include "platform/json/reader.hpp"

namespace {

// The list member of an AppState value in its object or array form.
json::Value list_member(const json::Value& state, const char* key, std::size_t position) {
  if (const json::Value* member = state.find(key))
    return *member;
  if (const json::Array* fields = state.as_array(); fields && position < fields->size())
    return (*fields)[position];
  return json::Array{};
}

template <class Record, class Reader>
void same_through_values(const json::Value& state, const char* key, std::size_t position,
                         const std::vector<Record>& from_file, Reader read_list) {
  auto from_value = read_list(list_member(state, key, position));
  fuzz::check(from_value.has_value(), "a list of the accepted file is refused as a value",
              from_value ? std::string(key) : from_value.error());
  fuzz::check(*from_value == from_file, "the two roads read different records", key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const auto state = workspace::read_app_state_file(text);
  if (!state) {
    fuzz::check(fuzz::ends_with_position(state.error()), "error without its position",
                state.error());
    return 0;
  }

  const std::string written = workspace::write_app_state_file(*state);
  const auto again = workspace::read_app_state_file(written);
  fuzz::check(again.has_value(), "the written state file is refused",
              again ? written : again.error());
  fuzz::check(*again == *state, "the workspace changed through its file", written);
  fuzz::check(workspace::write_app_state_file(*again) == written, "the file text is not stable",
              written);
  fuzz::check(!written.empty() && written.back() == '}', "the file must end with its brace");

  // Unknown members are passed over at any depth and with numbers of any
  // size; the tree reader stops at 128 levels and at numbers beyond the floats.
  const auto tree = json::parse(text);
  if (!tree) {
    fuzz::check(tree.error().starts_with("recursion limit exceeded") ||
                    tree.error().starts_with("number out of range"),
                "an accepted state file is not JSON", tree.error());
    return 0;
  }
  same_through_values(*tree, "biens", 1, state->biens,
                      [](json::Value v) { return workspace::read_bien_list_value(std::move(v)); });
  same_through_values(*tree, "locataires", 2, state->locataires, [](json::Value v) {
    return workspace::read_locataire_list_value(std::move(v));
  });
  same_through_values(*tree, "paiements", 3, state->paiements, [](json::Value v) {
    return workspace::read_paiement_list_value(std::move(v));
  });
  same_through_values(*tree, "charges", 4, state->charges, [](json::Value v) {
    return workspace::read_charge_list_value(std::move(v));
  });
  return 0;
}
