// One pass over the lists so that a whole view costs linear time, with the
// same results and the same order of additions as scanning per property.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "lib/workspace/records.hpp"

namespace commands {

struct MonthOfYear {
  unsigned month = 0;  // 1 to 12
  int year = 0;
};

// The month and year of a moment, in UTC.
[[nodiscard]] MonthOfYear utc_month(std::chrono::system_clock::time_point now);

class PortfolioIndex {
 public:
  PortfolioIndex(const workspace::AppState& state, MonthOfYear month);

  [[nodiscard]] double cashflow(std::string_view bien_id) const;
  [[nodiscard]] double total_cashflow() const;
  // The name of the first active tenant, or nullptr when the property is vacant.
  [[nodiscard]] const std::string* first_active_tenant(std::string_view bien_id) const;
  [[nodiscard]] bool paid_this_month(std::string_view locataire_id) const;
  [[nodiscard]] std::vector<std::string> vacant_names() const;
  [[nodiscard]] std::vector<std::string> unpaid_names() const;
  [[nodiscard]] std::string next_action() const;
  [[nodiscard]] std::string brief() const;
  [[nodiscard]] std::vector<std::string> resume_lines() const;

 private:
  const workspace::AppState& state_;
  std::unordered_map<std::string_view, const workspace::Bien*> first_bien_;
  std::unordered_map<std::string_view, std::vector<const workspace::Locataire*>> active_by_bien_;
  std::unordered_map<std::string_view, std::vector<const workspace::Charge*>> charges_by_bien_;
  std::unordered_set<std::string_view> paid_;
};

}  // namespace commands
