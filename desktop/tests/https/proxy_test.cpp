// Proxies chosen from the environment, seen from a recording proxy on 127.0.0.1.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "https/client_fixture.hpp"

namespace https_test {
namespace {

using test_support::RecordingProxy;
using test_support::RecordingServer;

// "{proxy}" stands for the recording proxy, "{dead}" for a port nobody listens
// on: choosing a variable that should have lost fails the request.
struct ProxyCase {
  const char* name;
  const char* scheme;
  std::vector<std::pair<std::string, std::string>> env;
  bool through_proxy;
};

const ProxyCase proxy_cases[] = {
    {"HttpProxyForHttp", "http", {{"HTTP_PROXY", "{proxy}"}, {"HTTPS_PROXY", "{dead}"}}, true},
    {"LowerHttpProxy", "http", {{"http_proxy", "{proxy}"}}, true},
    {"UpperBeatsLower", "http", {{"HTTP_PROXY", "{proxy}"}, {"http_proxy", "{dead}"}}, true},
    {"HttpsProxyForHttps", "https", {{"HTTPS_PROXY", "{proxy}"}, {"HTTP_PROXY", "{dead}"}}, true},
    {"LowerHttpsProxy", "https", {{"https_proxy", "{proxy}"}}, true},
    {"HttpsProxyNotForHttp", "http", {{"HTTPS_PROXY", "{dead}"}}, false},
    {"AllProxyForHttp", "http", {{"ALL_PROXY", "{proxy}"}}, true},
    {"AllProxyForHttps", "https", {{"all_proxy", "{proxy}"}}, true},
    {"SpecificBeatsAll", "https", {{"HTTPS_PROXY", "{proxy}"}, {"ALL_PROXY", "{dead}"}}, true},
    {"NoProxyGoesDirect", "http", {{"HTTP_PROXY", "{dead}"}, {"NO_PROXY", "127.0.0.1"}}, false},
    {"LowerNoProxy",
     "https",
     {{"ALL_PROXY", "{dead}"}, {"no_proxy", "localhost,127.0.0.1"}},
     false},
    {"NoProxyForOtherHosts",
     "http",
     {{"HTTP_PROXY", "{proxy}"}, {"NO_PROXY", "example.com"}},
     true},
    {"CgiIgnoresHttpProxy", "http", {{"REQUEST_METHOD", "GET"}, {"HTTP_PROXY", "{dead}"}}, false},
    {"CgiKeepsHttpsProxy", "https", {{"REQUEST_METHOD", "POST"}, {"HTTPS_PROXY", "{proxy}"}}, true},
};

class ProxyFromEnvironment : public ClientTest, public testing::WithParamInterface<ProxyCase> {};

TEST_P(ProxyFromEnvironment, GoesWhereTheVariablesSay) {
  const ProxyCase& c = GetParam();
  const bool tls = std::string(c.scheme) == "https";
  RecordingServer server(dir.path(), R"({"/ping": {"body": "{}"}})",
                         tls ? certificates().server_args("server") : std::vector<std::string>{});
  RecordingProxy proxy(dir.path());
  const std::string dead = "http://127.0.0.1:" + std::to_string(test_support::unused_port());
  for (auto [name, value] : c.env) {
    if (value == "{proxy}")
      value = proxy.origin();
    if (value == "{dead}")
      value = dead;
    proxy_variables.set(name, value);
  }
  auto response = send(get(server.origin(c.scheme) + "/ping"));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(server.requests().size(), 1u);
  const std::string authority = "127.0.0.1:" + std::to_string(server.port());
  const std::vector<std::string> seen =
      !c.through_proxy ? std::vector<std::string>{}
      : tls            ? std::vector<std::string>{"CONNECT " + authority + " HTTP/1.1"}
                       : std::vector<std::string>{"GET http://" + authority + "/ping HTTP/1.1"};
  EXPECT_EQ(proxy.requests(), seen);
}

INSTANTIATE_TEST_SUITE_P(Proxy, ProxyFromEnvironment, testing::ValuesIn(proxy_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, ProxyThatIsDownIsASendingError) {
  proxy_variables.set("HTTP_PROXY",
                      "http://127.0.0.1:" + std::to_string(test_support::unused_port()));
  const std::string url =
      "http://127.0.0.1:" + std::to_string(test_support::unused_port()) + "/ping";
  auto response = send(get(url));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "error sending request for url (" + url + ")");
}

}  // namespace
}  // namespace https_test
