/*
 * Builds the default icon's pixels at compile time: 256 RGBA pixels, 16 by 16, each the same four
 * bytes. window_icon_rgba returns them as a fixed 1,024-byte span.
 */
#include "lib/context/window_icon.hpp"

#include <array>

namespace context {
namespace {

constexpr std::array<std::uint8_t, 1024> gold_icon = [] {
  std::array<std::uint8_t, 1024> pixels{};
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 0xD4;
    pixels[i + 1] = 0xAF;
    pixels[i + 2] = 0x37;
    pixels[i + 3] = 0xFF;
  }
  return pixels;
}();

}  // namespace

std::span<const std::uint8_t, 1024> window_icon_rgba() {
  return gold_icon;
}

}  // namespace context
