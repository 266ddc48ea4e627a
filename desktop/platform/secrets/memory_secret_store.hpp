// A secret store that lives in the process: for tests and the loopback bridge.
#pragma once

#include <map>
#include <string>

#include "platform/secrets/secret_store.hpp"

namespace secrets {

// Never fails; forgets everything when destroyed.
class MemorySecretStore final : public SecretStore {
 public:
  [[nodiscard]] std::expected<void, std::string> store(std::string_view key,
                                                       std::string_view secret) override;
  [[nodiscard]] std::expected<std::optional<std::string>, std::string> read(
      std::string_view key) override;
  [[nodiscard]] std::expected<void, std::string> remove(std::string_view key) override;

 private:
  std::map<std::string, std::string, std::less<>> entries_;
};

}  // namespace secrets
