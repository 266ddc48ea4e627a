// The URL parser on any text, alone or against a base: a parsed URL writes
// as ASCII text that parses back to the same URL and the same text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "platform/https/url.hpp"

namespace {

// The first input byte picks one of these bases. A nullptr entry means the rest is parsed without
// a base, and each text entry must itself parse.
const std::array<const char*, 4> bases = {
    nullptr,
    "https://user:pw@Example.TEST:8443/a/b/c?q=1#f",
    "file:///C:/dir/x.txt",
    "web+demo://h/p/../q",
};

// A serialized URL must hold no byte below 0x20 other than space and none from 0x80 up. It must be
// non-empty and neither start nor end with a space.
void check_text(const std::string& text) {
  for (unsigned char c : text)
    fuzz::check(c > 0x20 || c == ' ', "a URL text holds a control character", text);
  for (unsigned char c : text) fuzz::check(c < 0x80, "a URL text holds a non-ASCII byte", text);
  fuzz::check(!text.empty() && text.front() != ' ' && text.back() != ' ',
              "a URL text starts or ends with a space", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0)
    return 0;
  // The index is data[0] % 4, so byte 5 picks index 1; the remaining size - 1 bytes are the URL
  // text.
  const char* base_text = bases[data[0] % bases.size()];
  const std::string_view input = fuzz::as_text(data + 1, size - 1);

  std::optional<https::Url> base;
  if (base_text) {
    base = https::parse_url(base_text);
    fuzz::check(base.has_value(), "a fixture base does not parse", base_text);
  }
  // &*base points into the optional, which lives until the function returns.
  const std::optional<https::Url> url = https::parse_url(input, base ? &*base : nullptr);
  if (!url)
    return 0;

  const std::string text = https::serialize_url(*url);
  check_text(text);
  const std::optional<https::Url> again = https::parse_url(text);
  fuzz::check(again.has_value(), "a written URL does not parse", text);
  fuzz::check(https::serialize_url(*again) == text, "writing a URL is not stable",
              text + " -> " + https::serialize_url(*again));
  fuzz::check(*again == *url, "the URL changed through its text", text);

  // The text without its fragment must be a prefix of the full text, either alone or followed by
  // '#'.
  const std::string wire = https::serialize_url(*url, false);
  fuzz::check(text.starts_with(wire) &&
                  (text.size() == wire.size() || text.substr(wire.size()).starts_with('#')),
              "the text without fragment is not a prefix cut at '#'", text + " / " + wire);
  return 0;
}
