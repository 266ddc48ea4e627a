// Which proxy the environment chooses for http and https URLs.
#include "platform/https/proxy.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct ProxyCase {
  const char* name;
  std::map<std::string, std::string> env;
  const char* http;
  const char* https;
  const char* no_proxy;
};

const ProxyCase proxy_cases[] = {
    {"NothingSet", {}, "", "", ""},
    {"EachSchemeItsOwn", {{"HTTP_PROXY", "h:1"}, {"HTTPS_PROXY", "s:2"}}, "h:1", "s:2", ""},
    {"AllProxyFillsBoth", {{"ALL_PROXY", "a:3"}}, "a:3", "a:3", ""},
    {"AllProxyOnlyWhereUnset", {{"ALL_PROXY", "a:3"}, {"HTTPS_PROXY", "s:2"}}, "a:3", "s:2", ""},
    {"UpperCaseWins",
     {{"HTTPS_PROXY", "S:2"}, {"https_proxy", "s:2"}, {"http_proxy", "h:1"}},
     "h:1",
     "S:2",
     ""},
    {"LowerCaseAlone", {{"all_proxy", "a:3"}, {"no_proxy", "local"}}, "a:3", "a:3", "local"},
    {"EmptyUpperFallsToLower", {{"HTTP_PROXY", ""}, {"http_proxy", "h:1"}}, "h:1", "", ""},
    {"CgiIgnoresHttpProxy",
     {{"REQUEST_METHOD", "GET"},
      {"HTTP_PROXY", "h:1"},
      {"http_proxy", "h:1"},
      {"HTTPS_PROXY", "s:2"}},
     "",
     "s:2",
     ""},
    {"CgiFallsBackToAllProxy",
     {{"REQUEST_METHOD", ""}, {"HTTP_PROXY", "h:1"}, {"ALL_PROXY", "a:3"}},
     "a:3",
     "a:3",
     ""},
    {"NoProxyUpperWins",
     {{"NO_PROXY", "a,b"}, {"no_proxy", "c"}, {"HTTP_PROXY", "h:1"}},
     "h:1",
     "",
     "a,b"},
    {"OtherVariablesIgnored", {{"FTP_PROXY", "f:4"}, {"SOCKS_PROXY", "x:5"}}, "", "", ""},
};

class ProxyTable : public testing::TestWithParam<ProxyCase> {};

TEST_P(ProxyTable, ChoosesAsTheTableSays) {
  const ProxyCase& c = GetParam();
  const auto proxies =
      https::read_proxy_environment([&](const char* name) -> std::optional<std::string> {
        auto found = c.env.find(name);
        if (found == c.env.end())
          return std::nullopt;
        return found->second;
      });
  EXPECT_EQ(proxies.http, c.http);
  EXPECT_EQ(proxies.https, c.https);
  EXPECT_EQ(proxies.no_proxy, c.no_proxy);
  EXPECT_EQ(https::proxy_for(proxies, "http"), c.http);
  EXPECT_EQ(https::proxy_for(proxies, "https"), c.https);
}

INSTANTIATE_TEST_SUITE_P(Proxy, ProxyTable, testing::ValuesIn(proxy_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
