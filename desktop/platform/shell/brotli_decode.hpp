// Unpacking one stored Brotli stream.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace shell {

// The stream's bytes, or nothing when it is not exactly one complete Brotli
// stream (corrupt, truncated, or followed by extra bytes).
[[nodiscard]] std::optional<std::string> brotli_decode(std::span<const std::uint8_t> stream);

}  // namespace shell
