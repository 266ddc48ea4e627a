// Which proxy a request goes through, taken from the environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace https {

// What the environment says, read once when a client is built.
struct ProxyEnvironment {
  std::string http;      // proxy URL for http URLs, empty for none
  std::string https;     // proxy URL for https URLs, empty for none
  std::string no_proxy;  // hosts reached directly, as NO_PROXY lists them
};

// Gives a variable's value, or nothing when it is not set.
using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// HTTPS_PROXY for https, HTTP_PROXY for http, ALL_PROXY where the specific one
// is not set, NO_PROXY for direct hosts; each read upper case first, then
// lower case. HTTP_PROXY is ignored when REQUEST_METHOD is set (a CGI
// request can set it through its Proxy header). An empty value counts as unset.
[[nodiscard]] ProxyEnvironment read_proxy_environment(const EnvLookup& env);

// The process environment.
[[nodiscard]] std::optional<std::string> process_env(const char* name);

// The proxy for a URL of this scheme ("http" or "https"), empty for none.
[[nodiscard]] const std::string& proxy_for(const ProxyEnvironment& proxies,
                                           std::string_view scheme);

}  // namespace https
