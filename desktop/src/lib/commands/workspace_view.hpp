// The WorkspaceView: what most commands answer to the page.
#pragma once

#include "lib/workspace/records.hpp"
#include "platform/clock.hpp"
#include "platform/json/value.hpp"

namespace commands {

inline constexpr const char* contract_tag = "2026-08-immo-desktop-1";

// Built afresh from the records; the token itself is never part of it.
[[nodiscard]] json::Value workspace_view(const workspace::AppState& state,
                                         const platform::Clock& clock);

}  // namespace commands
