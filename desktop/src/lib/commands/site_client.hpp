// The one road to the maker's site: site_request, the reason phrases and now_stamp.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lib/workspace/records.hpp"
#include "platform/clock.hpp"
#include "platform/https/client.hpp"
#include "platform/json/value.hpp"

namespace commands {

inline constexpr const char* site_user_agent = "LumerandDesktop/0.1";

// What the site commands hand the client: 30 s to the reply's head, 30 s for its body.
[[nodiscard]] https::ClientSettings site_client_settings();

// Sends one request to sync.base_url (trimmed, trailing "/" removed) + path,
// with the trimmed token in the Authorization and X-Lumera-Desktop-Token
// headers and body, when given, as compact JSON. Gives the reply's JSON value
// for a 2xx status. Fails with "Token desktop manquant. Collez-le dans Sync.",
// "URL du site manquante.", "HTTP: …" (client not built), "Réseau: …" (not
// sent or no reply head), "JSON: …" (2xx reply that is no JSON value) or
// "Site HTTP <code> <reason>: <first 180 characters of the reply>".
[[nodiscard]] std::expected<json::Value, std::string> site_request(
    std::string_view method, const workspace::SyncState& sync, std::string_view path,
    std::optional<json::Value> body, https::Connector& connector,
    const https::ClientSettings& settings);

// The standard phrase of an HTTP status, "<unknown status code>" for others.
[[nodiscard]] std::string_view reason_phrase(int status);

// The clock's time in UTC as "%Y-%m-%d %H:%M UTC".
[[nodiscard]] std::string now_stamp(const platform::Clock& clock);

}  // namespace commands
