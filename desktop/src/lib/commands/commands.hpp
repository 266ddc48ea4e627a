// The thirteen commands as C++ functions; dispatch_command reads their arguments.
#pragma once

#include <expected>
#include <string>

#include "lib/commands/held.hpp"
#include "lib/commands/services.hpp"
#include "lib/workspace/records.hpp"
#include "platform/json/value.hpp"

namespace commands {

using Answer = std::expected<json::Value, std::string>;

// Workspace commands: each answers the WorkspaceView.
[[nodiscard]] Answer load_workspace(Held& held, Services& services);
[[nodiscard]] Answer save_sync(Held& held, Services& services, std::string base_url,
                               std::string token);
[[nodiscard]] Answer save_bien(Held& held, Services& services, workspace::Bien payload);
[[nodiscard]] Answer delete_bien(Held& held, Services& services, std::string id);
[[nodiscard]] Answer save_locataire(Held& held, Services& services, workspace::Locataire payload);
[[nodiscard]] Answer save_paiement(Held& held, Services& services, workspace::Paiement payload);
[[nodiscard]] Answer save_charge(Held& held, Services& services, workspace::Charge payload);

// The receipt: answers the written file's full path as a JSON string.
[[nodiscard]] Answer export_quittance(Held& held, Services& services, std::string paiement_id);

// Site commands.
[[nodiscard]] Answer ping_site(Held& held, Services& services);
[[nodiscard]] Answer push_snapshot(Held& held, Services& services);
[[nodiscard]] Answer pull_snapshot(Held& held, Services& services);
[[nodiscard]] Answer ask_orvelle(Held& held, Services& services, std::string message);
[[nodiscard]] Answer fetch_brief(Held& held, Services& services);

}  // namespace commands
