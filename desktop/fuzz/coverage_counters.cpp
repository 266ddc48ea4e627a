// The coverage hook for g++'s -fsanitize-coverage=trace-pc, feeding libFuzzer's counters.
//
// g++ calls __sanitizer_cov_trace_pc() at the start of every basic block.
// Each call counts the edge from the previous block (AFL's scheme: the two
// return addresses hashed together) in an array that libFuzzer reads as
// inline 8-bit counters after every input.
#include <cstddef>
#include <cstdint>

extern "C" void __sanitizer_cov_8bit_counters_init(std::uint8_t* start, std::uint8_t* stop);

namespace {

constexpr std::size_t counter_count = std::size_t{1} << 16;
alignas(64) std::uint8_t counters[counter_count];
thread_local std::uintptr_t previous_block = 0;

struct Registration {
  Registration() { __sanitizer_cov_8bit_counters_init(counters, counters + counter_count); }
} registration;

std::uintptr_t mix(std::uintptr_t pc) {
  pc ^= pc >> 17;
  pc *= 0xed5ad4bbu;
  pc ^= pc >> 11;
  return pc;
}

}  // namespace

extern "C" __attribute__((no_sanitize("address", "undefined"))) void __sanitizer_cov_trace_pc() {
  const std::uintptr_t block = mix(reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)));
  ++counters[(block ^ previous_block) & (counter_count - 1)];
  previous_block = block >> 1;
}

// g++ also reports floating-point comparisons, which libFuzzer does not take.
extern "C" void __sanitizer_cov_trace_cmpf(float, float) {}
extern "C" void __sanitizer_cov_trace_cmpd(double, double) {}
