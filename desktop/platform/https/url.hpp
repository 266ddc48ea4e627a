// Absolute URLs parsed and written back the way browsers do (the WHATWG URL rules).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace https {

struct Url {
  std::string scheme;                 // lower case, without ":"
  std::string username;               // percent-encoded
  std::string password;               // percent-encoded
  std::optional<std::string> host;    // serialised: lower case, IPv4 dotted, IPv6 in brackets
  std::optional<std::uint16_t> port;  // absent when it is the scheme's default
  bool opaque = false;                // "mailto:x" style: the path is one text, not segments
  std::string opaque_path;
  std::vector<std::string> path;        // percent-encoded segments, dot segments resolved
  std::optional<std::string> query;     // without "?"
  std::optional<std::string> fragment;  // without "#"

  bool operator==(const Url&) const = default;
};

// Parses `input` on its own, or relative to `base` (as a Location header is).
// Gives nothing when the text is no URL.
[[nodiscard]] std::optional<Url> parse_url(std::string_view input, const Url* base = nullptr);

// The URL's text; without its fragment when asked (what goes on the wire).
[[nodiscard]] std::string serialize_url(const Url& url, bool with_fragment = true);

// 80, 443, 21, … for the special schemes; nothing for others and for "file".
[[nodiscard]] std::optional<std::uint16_t> default_port(std::string_view scheme);

// The port a connection goes to: the explicit one, else the scheme's default.
[[nodiscard]] std::optional<std::uint16_t> effective_port(const Url& url);

}  // namespace https
