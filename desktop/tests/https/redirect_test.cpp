// Redirects followed by the client itself: how far, with which method, with which headers.
#include <gtest/gtest.h>

#include <string>

#include "https/client_fixture.hpp"

namespace https_test {
namespace {

using test_support::RecordingServer;

std::string redirect(int status, const std::string& location) {
  return R"({"status": )" + std::to_string(status) +
         R"(, "reason": "R", "headers": [["Location", ")" + location + R"("]]})";
}

// /r0 → /r1 → … → /r<hops>, which answers 200.
std::string chain(int hops) {
  std::string routes = "{";
  for (int i = 0; i < hops; ++i)
    routes +=
        "\"/r" + std::to_string(i) + "\": " + redirect(302, "/r" + std::to_string(i + 1)) + ",";
  return routes + "\"/r" + std::to_string(hops) + "\": {\"body\": \"\\\"end\\\"\"}}";
}

TEST_F(ClientTest, TenRedirectsAreFollowed) {
  RecordingServer server(dir.path(), chain(10));
  auto response = send(get(server.origin() + "/r0"));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "\"end\"");
  EXPECT_EQ(server.requests().size(), 11u);
}

TEST_F(ClientTest, TheEleventhRedirectFails) {
  RecordingServer server(dir.path(), chain(11));
  auto response = send(get(server.origin() + "/r0"));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "error following redirect for url (" + server.origin() + "/r10)");
  EXPECT_EQ(server.requests().size(), 11u);
}

TEST_F(ClientTest, RedirectToAnotherSchemeFails) {
  RecordingServer server(
      dir.path(), R"({"/x": )" + redirect(301, "ftp://127.0.0.1/api/desktop/immo/ping") + "}");
  auto response = send(get(server.origin() + "/x"));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "error following redirect for url (" + server.origin() + "/x)");
}

struct MethodCase {
  int status;
  const char* method;  // of the followed request
  bool body;           // whether the body and its type went along
};

class PostRedirected : public ClientTest, public testing::WithParamInterface<MethodCase> {};

TEST_P(PostRedirected, KeepsOrDropsTheBody) {
  const auto [status, method, keeps_body] = GetParam();
  RecordingServer server(dir.path(),
                         R"({"/a": )" + redirect(status, "b?n=1") + R"(, "/b": {"body": "1"}})");
  ASSERT_TRUE(send(post(server.origin() + "/a", R"({"k":1})")).has_value());
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string common = agreed_headers(server.port());
  const std::string with_body =
      "content-type: application/json\r\ncontent-length: 7\r\n\r\n{\"k\":1}";
  EXPECT_EQ(requests[1], std::string(method) + " /b?n=1 HTTP/1.1\r\n" + common +
                             (keeps_body ? with_body : "\r\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Redirect, PostRedirected,
    testing::Values(MethodCase{301, "GET", false}, MethodCase{302, "GET", false},
                    MethodCase{303, "GET", false}, MethodCase{307, "POST", true},
                    MethodCase{308, "POST", true}),
    [](const auto& info) { return "Status" + std::to_string(info.param.status); });

bool has_tokens(const std::string& request) {
  return request.find("authorization:") != std::string::npos ||
         request.find("x-lumera-desktop-token:") != std::string::npos;
}

TEST_F(ClientTest, TokensStayWithTheFirstHostAndPort) {
  // first/a → first/b (same host and port) → second/c → first/d (back again).
  RecordingServer first(dir.path(), "{}");
  RecordingServer second(dir.path(), "{}");
  first.set_routes(R"({"/a": )" + redirect(302, "/b") + R"(, "/b": )" +
                   redirect(307, second.origin() + "/c") + R"(, "/d": {"body": "1"}})");
  second.set_routes(R"({"/c": )" + redirect(302, first.origin() + "/d") + "}");
  auto response = send(get(first.origin() + "/a"));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->body, "1");
  const auto at_first = first.requests();
  const auto at_second = second.requests();
  ASSERT_EQ(at_first.size(), 3u);
  ASSERT_EQ(at_second.size(), 1u);
  EXPECT_TRUE(has_tokens(at_first[0]));
  EXPECT_TRUE(has_tokens(at_first[1]));
  EXPECT_EQ(at_second[0], "GET /c HTTP/1.1\r\n" + agreed_headers(second.port(), false) + "\r\n");
  // Once the request has left the first origin, coming back doesn't bring the tokens back.
  EXPECT_FALSE(has_tokens(at_first[2]));
}

}  // namespace
}  // namespace https_test
