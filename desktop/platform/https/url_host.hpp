// The host of a URL: domain names, IPv4 in all its spellings, IPv6.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace https {

// The serialised host ("example.com", "127.0.0.1", "[::1]"), or nothing when
// the text is no host. Special schemes (http, https, …) get domain rules.
std::optional<std::string> parse_host(std::u32string_view input, bool special);

}  // namespace https
