// The user's keyring through the Secret Service (gnome-keyring, KWallet…).
#pragma once

#include <chrono>
#include <string>

#include "platform/secrets/secret_store.hpp"

namespace secrets {

// Entries carry a schema named schema_name (the application identifier) and
// one attribute, "key". Every call gives up after timeout, so a frozen or
// locked keyring cannot hang the caller; failures read "Trousseau: …".
// With no secret service reachable at all, remove() succeeds: nothing of ours
// can be held there.
class LibsecretStore final : public SecretStore {
 public:
  explicit LibsecretStore(std::string schema_name,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));

  [[nodiscard]] std::expected<void, std::string> store(std::string_view key,
                                                       std::string_view secret) override;
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> read(
      std::string_view key) override;
  [[nodiscard]] std::expected<void, std::string> remove(std::string_view key) override;

 private:
  std::string schema_name_;
  std::chrono::milliseconds timeout_;
};

}  // namespace secrets
