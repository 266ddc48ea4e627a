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

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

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
  // The proxy passes the head on as it came, so the server sees what it adds, if anything.
  EXPECT_EQ(server.requests(), std::vector<std::string>{"GET /ping HTTP/1.1\r\n" +
                                                        agreed_headers(server.port()) + "\r\n"});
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

namespace https_test {
namespace {

// "{free}" stands for a port nobody listens on: the proxy can't reach these
// hosts, only the head it was sent matters.
struct ProxiedHeadCase {
  const char* name;
  const char* url;
  std::string head;
};

const ProxiedHeadCase proxied_head_cases[] = {
    {"PlainDefaultPortLeftOut", "http://LocalHost:80/ping",
     "GET http://localhost/ping HTTP/1.1\r\n" + ClientTest::agreed_headers("localhost") + "\r\n"},
    {"PlainIpv6InBrackets", "http://[0:0::1]:{free}/ping",
     "GET http://[::1]:{free}/ping HTTP/1.1\r\n" + ClientTest::agreed_headers("[::1]:{free}") +
         "\r\n"},
    // The tunnel's request carries no token and nothing curl would add on its own.
    {"TunnelDefaultPort", "https://localhost/ping",
     "CONNECT localhost:443 HTTP/1.1\r\nhost: localhost:443\r\n\r\n"},
    {"TunnelIpv6", "https://[::1]:{free}/ping",
     "CONNECT [::1]:{free} HTTP/1.1\r\nhost: [::1]:{free}\r\n\r\n"},
};

class ProxiedHead : public ClientTest, public testing::WithParamInterface<ProxiedHeadCase> {};

TEST_P(ProxiedHead, HoldsOnlyTheAgreedHeadersInLowerCase) {
  HeadRecordingProxy proxy(dir.path());
  proxy_variables.set("ALL_PROXY", proxy.origin());
  const std::string free = std::to_string(test_support::unused_port());
  auto response = send(get(replace_all(GetParam().url, "{free}", free)));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(proxy.heads(), std::vector<std::string>{replace_all(GetParam().head, "{free}", free)});
}

INSTANTIATE_TEST_SUITE_P(Proxy, ProxiedHead, testing::ValuesIn(proxied_head_cases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string redirect_to(const std::string& location) {
  return R"({"status": 302, "reason": "Found", "headers": [["Location", ")" + location + R"("]]})";
}

// After a redirect to another port, the proxy is asked for the new authority.
TEST_F(ClientTest, ProxiedRedirectNamesTheNewHost) {
  for (const std::string scheme : {"http", "https"}) {
    const auto tls =
        scheme == "https" ? certificates().server_args("server") : std::vector<std::string>{};
    RecordingServer first(dir.path(), "{}", tls);
    RecordingServer second(dir.path(), R"({"/c": {"body": "1"}})", tls);
    first.set_routes(R"({"/a": )" + redirect_to(second.origin(scheme) + "/c") + "}");
    test_support::TempDir proxy_dir;
    HeadRecordingProxy proxy(proxy_dir.path());
    proxy_variables.set("ALL_PROXY", proxy.origin());
    auto response = send(get(first.origin(scheme) + "/a"));
    ASSERT_TRUE(response.has_value()) << response.error();
    EXPECT_EQ(response->body, "1");
    const std::string a = "127.0.0.1:" + std::to_string(first.port());
    const std::string c = "127.0.0.1:" + std::to_string(second.port());
    const std::vector<std::string> expected =
        scheme == "https"
            ? std::vector<std::string>{"CONNECT " + a + " HTTP/1.1\r\nhost: " + a + "\r\n\r\n",
                                       "CONNECT " + c + " HTTP/1.1\r\nhost: " + c + "\r\n\r\n"}
            : std::vector<std::string>{
                  "GET http://" + a + "/a HTTP/1.1\r\n" + agreed_headers(a) + "\r\n",
                  "GET http://" + c + "/c HTTP/1.1\r\n" + agreed_headers(c, false) + "\r\n"};
    EXPECT_EQ(proxy.heads(), expected) << scheme;
    EXPECT_EQ(second.requests(),
              std::vector<std::string>{"GET /c HTTP/1.1\r\n" + agreed_headers(c, false) + "\r\n"})
        << scheme;
  }
}

}  // namespace
}  // namespace https_test
