// The default window icon: 16 × 16 opaque gold (#D4AF37), RGBA.
#pragma once

#include <cstdint>
#include <span>

namespace context {

inline constexpr std::uint32_t window_icon_size = 16;

// 1,024 constant bytes, rows top to bottom.
std::span<const std::uint8_t, 1024> window_icon_rgba();

}  // namespace context
