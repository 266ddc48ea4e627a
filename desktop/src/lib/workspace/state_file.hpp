// Saving and loading the whole workspace: state.json, its temporary file, the token at rest.
#pragma once

#include <expected>
#include <string>

#include "lib/workspace/records.hpp"
#include "platform/secrets/secret_store.hpp"

namespace workspace {

// The key of the site token's entry in the secret store.
inline constexpr const char* token_secret_key = "site-token";

// Writes the whole workspace through state.json.tmp and a rename, the token
// into the secret store and "" into the file. Never changes state. Fails with
// "Dossier local: …", the store's text, "Écriture: …" or "Rename: …".
[[nodiscard]] std::expected<void, std::string> save_state(const AppState& state,
                                                          secrets::SecretStore& secrets);

// The workspace of state.json, or the default one when there is none or it
// is not accepted (a rejected file is first renamed aside). Never fails.
[[nodiscard]] AppState load_state(secrets::SecretStore& secrets);

}  // namespace workspace
