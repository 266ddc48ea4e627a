// The records read from and written to the state file's text.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/workspace/records.hpp"

namespace workspace {

// The whole state file: exactly one AppState (object or array form), only
// white space around it. Errors end with " at line L column C".
[[nodiscard]] std::expected<AppState, std::string> read_app_state_file(std::string_view text);

// The complete state-file text, records in declaration order, no final line break.
[[nodiscard]] std::string write_app_state_file(const AppState& state);

// Key matchers: the field's number in declaration order, or nullopt (skip).
std::optional<std::size_t> app_state_field_index(std::string_view key);
std::optional<std::size_t> sync_state_field_index(std::string_view key);
std::optional<std::size_t> bien_field_index(std::string_view key);
std::optional<std::size_t> locataire_field_index(std::string_view key);
std::optional<std::size_t> paiement_field_index(std::string_view key);
std::optional<std::size_t> charge_field_index(std::string_view key);

}  // namespace workspace
