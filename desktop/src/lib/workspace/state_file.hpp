// Saving and loading the whole workspace: state.json, its temporary file, the token at rest.
#pragma once

#include <expected>
#include <string>

#include "lib/workspace/records.hpp"
#include "platform/secrets/secret_store.hpp"

namespace workspace {

// The key of the site token's entry in the secret store.
inline constexpr const char* token_secret_key = "site-token";

// Writes the whole workspace through state.json.tmp (flushed to disk) and a
// rename, the token into the secret store and "" into the file. Never changes
// state. Fails with "Dossier local: …", the store's "Trousseau: …" (before the
// file is touched), "Écriture: …" or "Rename: …".
[[nodiscard]] std::expected<void, std::string> save_state(const AppState& state,
                                                          secrets::SecretStore& secrets);

// The workspace of state.json, its empty token completed from the secret
// store; the default workspace when there is no file. A file that cannot be
// read or is not accepted is renamed to state.json.rejected-YYYYMMDD-HHMMSS
// (UTC, "-2"… when taken) and named in one line on standard error, and the
// default workspace starts. Never fails.
[[nodiscard]] AppState load_state(secrets::SecretStore& secrets);

}  // namespace workspace
