// New record ids: random version-4 UUIDs.
#pragma once

#include <expected>
#include <string>

namespace commands {

// 36 lower-case characters, hyphenated 8-4-4-4-12, from the kernel's random
// source. Fails with "Identifiant: " and the system's message when the
// source cannot be read.
[[nodiscard]] std::expected<std::string, std::string> new_record_id();

}  // namespace commands
