// json::parse on any bytes: no crash, positioned errors, and a value that
// survives writing and reading again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input bytes are parsed as text; any parse failure must report where it happened, so its
  // message has to end with a position.
  const auto parsed = json::parse(fuzz::as_text(data, size));
  if (!parsed) {
    fuzz::check(fuzz::ends_with_position(parsed.error()), "error without its position",
                parsed.error());
    return 0;
  }
  // The compact text must be a fixed point: parsing it gives a value equal to the first, and
  // writing that value again gives the identical string.
  const std::string compact = json::write_compact(*parsed);
  const auto again = json::parse(compact);
  fuzz::check(again.has_value(), "the compact text of a parsed value does not parse", compact);
  fuzz::check(*again == *parsed, "the value changed through its compact text", compact);
  fuzz::check(json::write_compact(*again) == compact, "writing is not stable", compact);

  std::string pretty;
  // The pretty writer fills `pretty` through the reference it holds; only the value read back is
  // compared, since pretty and compact layouts differ.
  json::PrettyWriter writer(pretty);
  writer.value(*parsed);
  const auto from_pretty = json::parse(pretty);
  fuzz::check(from_pretty.has_value() && *from_pretty == *parsed,
              "the value changed through its pretty text", pretty);
  return 0;
}
