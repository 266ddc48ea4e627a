/*
 * Keeps secrets in a std::map owned by the object, with no locking. Storing under an existing key
 * replaces its text, and removing a missing key succeeds.
 */
#include "platform/secrets/memory_secret_store.hpp"

namespace secrets {

std::expected<void, std::string> MemorySecretStore::store(std::string_view key,
                                                          std::string_view secret) {
  // The transparent std::less<> lets a string_view be looked up without building a std::string; a
  // key is allocated only on insertion.
  auto it = entries_.find(key);
  if (it == entries_.end())
    entries_.emplace(std::string(key), std::string(secret));
  else
    it->second.assign(secret);
  return {};
}

std::expected<std::optional<std::string>, std::string> MemorySecretStore::read(
    std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end())
    return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

std::expected<void, std::string> MemorySecretStore::remove(std::string_view key) {
  auto it = entries_.find(key);
  if (it != entries_.end())
    entries_.erase(it);
  return {};
}

}  // namespace secrets
