// Version-4 UUIDs from getrandom.
#include "lib/commands/record_id.hpp"

#include "lib/workspace/os_error.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstddef>

namespace commands {

// Reads until all 16 bytes are filled, since getrandom may return fewer than asked; an interrupted
// call is retried and any other failure ends the loop with the system's message.
std::expected<std::string, std::string> new_record_id() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected("Identifiant: " + workspace::os_error_text(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  // Overwrites the version nibble and the two variant bits, leaving 122 random bits.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

  static constexpr char hex[] = "0123456789abcdef";
  std::string id;
  id.reserve(36);
  // A hyphen before bytes 4, 6, 8 and 10 gives the 8-4-4-4-12 grouping of 32 hex digits.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10)
      id += '-';
    id += hex[bytes[i] >> 4];
    id += hex[bytes[i] & 0x0F];
  }
  return id;
}

}  // namespace commands
