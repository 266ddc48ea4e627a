// Seeded, realistic workspaces in three sizes for the benchmarks.
#pragma once

#include <cstdint>
#include <string_view>

#include "lib/workspace/records.hpp"

namespace bench {

enum class Size { S, M, L };

struct SizeCounts {
  int biens, locataires, paiements, charges;
};

// S 10/15/300/30, M 100/200/5,000/500, L 1,000/2,000/50,000/5,000.
[[nodiscard]] SizeCounts counts(Size size);
[[nodiscard]] std::string_view name(Size size);

// French texts with accents, "€" and a few characters that need escapes.
[[nodiscard]] workspace::AppState generate_workspace(Size size, std::uint64_t seed = 20261216);

}  // namespace bench
