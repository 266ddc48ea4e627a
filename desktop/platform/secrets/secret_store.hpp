// The user's protected secret store: one secret text per key.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace secrets {

class SecretStore {
 public:
  virtual ~SecretStore() = default;
  // Replaces the secret held under key. Fails with a one-line French text
  // naming the store (for example "Trousseau: " + the library's message).
  [[nodiscard]] virtual std::expected<void, std::string> store(std::string_view key,
                                                               std::string_view secret) = 0;
  // The secret under key, or nullopt when none is held.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, std::string> read(
      std::string_view key) = 0;
  // Removes the secret under key; removing what is not there is no error.
  [[nodiscard]] virtual std::expected<void, std::string> remove(std::string_view key) = 0;
};

}  // namespace secrets
