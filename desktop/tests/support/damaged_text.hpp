// Reading randomly damaged copies of a text: every reader must fail cleanly or round-trip.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>

namespace test_support {

// Each round damages a fresh copy of the original with 1 to `most_edits`
// edits: a byte replaced, 1 to `longest_erase` bytes erased, or a byte
// inserted; the bytes put in are drawn from `bytes`.
struct Damage {
  unsigned seed;
  int rounds;
  unsigned most_edits;
  unsigned longest_erase;
  std::string_view bytes;
};

// Every damaged copy either fails with a message that gives its position, or
// reads to a value that `write` turns into a text reading back equal; and at
// least one copy reads.
template <class Read, class Write>
void expect_damage_fails_cleanly_or_round_trips(const std::string& original, const Damage& damage,
                                                Read read, Write write) {
  std::mt19937 random(damage.seed);
  int accepted = 0;
  for (int round = 0; round < damage.rounds; ++round) {
    std::string text = original;
    for (unsigned edits = 1 + random() % damage.most_edits; edits > 0; --edits) {
      const std::size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text[at] = damage.bytes[random() % damage.bytes.size()];
          break;
        case 1:
          text.erase(at, 1 + random() % damage.longest_erase);
          break;
        default:
          text.insert(at, 1, damage.bytes[random() % damage.bytes.size()]);
          break;
      }
    }
    auto value = read(text);
    if (!value) {
      ASSERT_NE(value.error().find(" at line "), std::string::npos) << value.error();
      continue;
    }
    ++accepted;
    auto again = read(write(*value));
    ASSERT_TRUE(again.has_value()) << again.error();
    ASSERT_EQ(*again, *value) << text;
  }
  EXPECT_GT(accepted, 0);
}

}  // namespace test_support
