/*
 * Builds a ProxyEnvironment through an injected lookup, so tests can supply their own variables
 * while process_env reads the real environment. proxy_for then picks the entry for a URL's scheme.
 */
#include "platform/https/proxy.hpp"

#include <cstdlib>

namespace https {
namespace {

std::optional<std::string> non_empty(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (value && value->empty())
    return std::nullopt;
  return value;
}

// The upper-case name wins whenever it holds a non-empty value; otherwise the lower-case one is
// used, and an empty string when both are unset or empty.
std::string either_case(const EnvLookup& env, const char* upper, const char* lower) {
  if (auto value = non_empty(env, upper))
    return *value;
  return non_empty(env, lower).value_or("");
}

}  // namespace

ProxyEnvironment read_proxy_environment(const EnvLookup& env) {
  const std::string all = either_case(env, "ALL_PROXY", "all_proxy");
  ProxyEnvironment proxies;
  proxies.https = either_case(env, "HTTPS_PROXY", "https_proxy");
  // Only the presence of REQUEST_METHOD is tested, so even an empty value suppresses HTTP_PROXY,
  // while ALL_PROXY still fills the http entry below.
  if (!env("REQUEST_METHOD"))
    proxies.http = either_case(env, "HTTP_PROXY", "http_proxy");
  if (proxies.https.empty())
    proxies.https = all;
  if (proxies.http.empty())
    proxies.http = all;
  proxies.no_proxy = either_case(env, "NO_PROXY", "no_proxy");
  return proxies;
}

std::optional<std::string> process_env(const char* name) {
  const char* value = std::getenv(name);
  if (!value)
    return std::nullopt;
  return std::string(value);
}

const std::string& proxy_for(const ProxyEnvironment& proxies, std::string_view scheme) {
  return scheme == "https" ? proxies.https : proxies.http;
}

}  // namespace https
