// The portfolio figures: cash-flows, vacancies, unpaid rents, next action, brief.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "lib/workspace/records.hpp"
#include "platform/clock.hpp"
#include "platform/json/value.hpp"

namespace commands {

[[nodiscard]] double bien_cashflow(const workspace::AppState& state, std::string_view bien_id);
[[nodiscard]] std::vector<std::string> vacant_bien_names(const workspace::AppState& state);
[[nodiscard]] bool has_no_payment_this_month(const workspace::AppState& state,
                                             const workspace::Locataire& locataire,
                                             std::chrono::system_clock::time_point now);
[[nodiscard]] std::vector<std::string> unpaid_tenant_names(
    const workspace::AppState& state, std::chrono::system_clock::time_point now);
[[nodiscard]] std::string next_action_code(const workspace::AppState& state,
                                           const platform::Clock& clock);
[[nodiscard]] std::string local_brief(const workspace::AppState& state,
                                      const platform::Clock& clock);
[[nodiscard]] std::vector<std::string> resume_lines(const workspace::AppState& state);
[[nodiscard]] json::Value portfolio_summary(const workspace::AppState& state,
                                            const platform::Clock& clock);
[[nodiscard]] json::Array bien_view_objects(const workspace::AppState& state);
// Unicode white space trimmed at both ends leaves nothing.
[[nodiscard]] bool is_blank(std::string_view text);
// The text without the Unicode white space at both ends.
[[nodiscard]] std::string_view trim_unicode(std::string_view text);
// A whole number, half to even on the exact value, "-0" for small negatives, "inf", "NaN".
[[nodiscard]] std::string whole_number_text(double value);

}  // namespace commands
