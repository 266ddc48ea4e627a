// The client against recording servers on 127.0.0.1: what goes on the wire, what comes back.
#include <gtest/gtest.h>

#include <string>

#include "https/client_fixture.hpp"
#include "platform/https/curl_connector.hpp"

namespace https_test {
namespace {

using test_support::RecordingServer;

// Routes map a request path to the reply the recording server gives.
const char* const ok_route = R"({"/ping": {"body": "{\"ok\":true}"}})";

// Capitalised scheme and host plus a fragment: the request line must carry the normalised path
// with the fragment removed.
TEST_F(ClientTest, GetCarriesExactlyTheAgreedHeaders) {
  RecordingServer server(dir.path(), ok_route);
  // Scheme and host in capitals, a fragment: the URL is sent in its serialised form.
  auto response = send(get("HTTP://127.0.0.1:" + std::to_string(server.port()) + "/ping?x=1#top"));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, R"({"ok":true})");
  const std::vector<std::string> expected{
      "GET /ping?x=1 HTTP/1.1\r\n"
      "host: 127.0.0.1:" +
      std::to_string(server.port()) +
      "\r\n"
      "accept: */*\r\n"
      "user-agent: LumerandDesktop/0.1\r\n"
      "authorization: Bearer tok-123\r\n"
      "x-lumera-desktop-token: tok-123\r\n"
      "\r\n"};
  // Exact equality, so any extra header the client adds fails the test.
  EXPECT_EQ(server.requests(), expected);
}

TEST_F(ClientTest, PostCarriesTheJsonBodyAndItsLength) {
  RecordingServer server(dir.path(), R"({"/snapshot": {"body": "{}"}})");
  // Large enough that curl would otherwise ask for 100-continue.
  const std::string body =
      "{\"nom\":\"Caf\xC3\xA9\",\"pad\":\"" + std::string(2 * 1024 * 1024, 'x') + "\"}";
  auto response = send(post(server.origin() + "/snapshot", body));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
  const std::vector<std::string> expected{"POST /snapshot HTTP/1.1\r\n" +
                                          agreed_headers(server.port()) +
                                          "content-type: application/json\r\n"
                                          "content-length: " +
                                          std::to_string(body.size()) + "\r\n\r\n" + body};
  EXPECT_EQ(server.requests(), expected);
}

// With both tokens removed, the head has no authorization lines, and a missing body still sends an
// explicit length of zero.
TEST_F(ClientTest, PostWithoutBodySendsZeroLengthAndNoContentType) {
  RecordingServer server(dir.path(), R"({"/x": {"body": "{}"}})");
  https::Request request = post(server.origin() + "/x", std::nullopt);
  request.bearer_token.reset();
  request.headers.clear();
  ASSERT_TRUE(send(request).has_value());
  const std::vector<std::string> expected{"POST /x HTTP/1.1\r\n" +
                                          agreed_headers(server.port(), false) +
                                          "content-length: 0\r\n"
                                          "\r\n"};
  EXPECT_EQ(server.requests(), expected);
}

struct ReplyCase {
  const char* name;
  const char* route;  // the reply to /x; /y answers 200 "y"
  int status;
  const char* body;
};

// Each route is spliced in as the reply for /x; the expected body is the text the client returns
// after replacing each invalid UTF-8 sequence.
const ReplyCase reply_cases[] = {
    // "é" in Latin-1, a stray continuation byte, a truncated euro sign, then valid text.
    {"InvalidUtf8Replaced",
     R"({"status": 401, "reason": "Whatever", "body_hex": "e9 78 80 e2 82 20 c3a9"})", 401,
     "\xEF\xBF\xBDx\xEF\xBF\xBD\xEF\xBF\xBD \xC3\xA9"},
    {"EncodedBodyNeverDecoded",
     R"({"headers": [["Content-Encoding", "gzip"]], "body": "not really gzip"})", 200,
     "not really gzip"},
    {"ChunkedBodyJoined",
     R"({"headers": [["Transfer-Encoding", "chunked"]], "body": "3\r\n[1,\r\n2\r\n2]\r\n0\r\n\r\n"})",
     200, "[1,2]"},
    {"EmptyBody", R"({"status": 404, "reason": "Not Found"})", 404, ""},
    // The head comes in time, then the body stalls beyond its limit: it counts as empty.
    {"StalledBodyEmpty", R"({"stall_in_body": 4, "body": "{\"partial\":"})", 200, ""},
    // Content-Length promises more than is sent before the server closes.
    {"BrokenBodyEmpty",
     R"({"status": 500, "reason": "Oops", "headers": [["Content-Length", "100"]], "body": "half"})",
     500, ""},
    // Status lines that libcurl reads, though not in the strictest spelling.
    {"TwoSpacesAfterVersion", R"({"status_line": "HTTP/1.1  404 Not Found", "body": "n"})", 404,
     "n"},
    // libcurl itself takes any of these for a 200; the code written counts.
    {"LowerCaseVersion", R"({"status_line": "http/1.1 404 Not Found", "body": "o"})", 404, "o"},
    {"MixedCaseVersion", R"({"status_line": "Http/1.0  201", "body": "m"})", 201, "m"},
    {"NoReason", R"({"status_line": "HTTP/1.1 503", "body": "r"})", 503, "r"},
    {"Http10", R"({"status_line": "HTTP/1.0 201 Created", "body": "c"})", 201, "c"},
    {"InterimHeadsSkipped",
     R"({"interim": ["HTTP/1.1  100 Continue", "HTTP/1.1 103 Early Hints"],
         "status_line": "HTTP/1.1  404 Not Found", "body": "i"})",
     404, "i"},
    {"RedirectFollowed",
     R"({"status_line": "HTTP/1.1  302 Found", "headers": [["Location", "/y"]]})", 200, "y"},
};

class Reply : public ClientTest, public testing::WithParamInterface<ReplyCase> {};

TEST_P(Reply, GivesStatusAndBodyText) {
  // Shortened so that the stall in StalledBodyEmpty runs past the body limit, while the other
  // cases finish well inside it.
  settings.body_timeout = std::chrono::milliseconds(800);
  RecordingServer server(dir.path(),
                         std::string(R"({"/y": {"body": "y"}, "/x": )") + GetParam().route + "}");
  auto response = send(get(server.origin() + "/x"));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, GetParam().status);
  EXPECT_EQ(response->body, GetParam().body);
}

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Client, Reply, testing::ValuesIn(reply_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A 300 with a Location, a 302 without one, and a 302 whose Location does not parse are all
// returned as they are.
TEST_F(ClientTest, RedirectStatusesThatAreNotFollowedComeBackAsReplies) {
  RecordingServer server(dir.path(), R"({
      "/choices": {"status": 300, "reason": "Multiple Choices", "headers": [["Location", "/ping"]], "body": "c"},
      "/nowhere": {"status": 302, "reason": "Found", "body": "n"},
      "/unusable": {"status": 302, "reason": "Found", "headers": [["Location", "http://[::1/"]], "body": "u"}})");
  for (const auto& [path, status, body] :
       {std::tuple{"/choices", 300, "c"}, {"/nowhere", 302, "n"}, {"/unusable", 302, "u"}}) {
    auto response = send(get(server.origin() + path));
    ASSERT_TRUE(response.has_value()) << path << ": " << response.error();
    EXPECT_EQ(response->status, status) << path;
    EXPECT_EQ(response->body, body) << path;
  }
  // Three recorded requests, one per path, show that none of the redirects was followed.
  EXPECT_EQ(server.requests().size(), 3u);
}

struct Refusal {
  const char* name;
  const char* url;
  const char* token;
  const char* error;
};

// Only URLs that parse far enough for a scheme check get "for url (…)" in the error; NoScheme and
// NotAUrl, like bad tokens, give the bare text.
const Refusal refusals[] = {
    {"NoScheme", "example.com/api/desktop/immo/ping", "t", "builder error"},
    {"NotAUrl", "http://exa mple.com/", "t", "builder error"},
    {"FtpScheme", "ftp://127.0.0.1/api/desktop/immo/ping", "t",
     "builder error for url (ftp://127.0.0.1/api/desktop/immo/ping)"},
    {"NoHost", "mailto:Site@Example.com", "t", "builder error for url (mailto:Site@Example.com)"},
    {"HostAndPortTakenForScheme", "localhost:8080/api", "t",
     "builder error for url (localhost:8080/api)"},
    {"TokenWithLineBreak", "http://127.0.0.1:9/x", "tok\r\nX-Injected: 1", "builder error"},
    {"TokenWithNul", "http://127.0.0.1:9/x", "tok\x01", "builder error"},
};

class RefusedBeforeSending : public ClientTest, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedBeforeSending, GivesTheBuilderText) {
  https::Request request = get(GetParam().url);
  request.bearer_token = GetParam().token;
  // The token goes into both the bearer token and the header, so either place alone can trigger
  // the refusal.
  request.headers = {{"x-lumera-desktop-token", GetParam().token}};
  auto response = send(request);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Client, RefusedBeforeSending, testing::ValuesIn(refusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ClientTest, UserAgentThatIsNoHeaderValueFailsTheBuild) {
  // A connector built with no CA is enough here, because the user agent is rejected at build time,
  // before anything connects.
  https::CurlConnector connector;
  settings.user_agent = "Lumerand\nX: 1";
  auto client = connector.build(settings);
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error(), "builder error");
}

TEST_F(ClientTest, ConnectionRefused) {
  // unused_port gives a port with nothing listening on it; the error repeats the URL exactly as it
  // was given.
  const std::string url =
      "http://127.0.0.1:" + std::to_string(test_support::unused_port()) + "/ping";
  auto response = send(get(url));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "error sending request for url (" + url + ")");
}

TEST_F(ClientTest, FailuresBeforeTheHeadAreSendingErrors) {
  // Shortened so that the server stalling before its head runs past the limit.
  settings.head_timeout = std::chrono::milliseconds(800);
  RecordingServer server(dir.path(), R"({
      "/closed": {"close_before_head": true},
      "/stalled": {"stall_before_head": 4, "body": "late"},
      "/garbled": {"status": 20000000000000000000000, "reason": "Big", "body": "b"},
      "/http2": {"status_line": "HTTP/2 200", "body": "{}"},
      "/http2-redirect": {"status_line": "HTTP/2 302", "headers": [["Location", "/closed"]]},
      "/http2-interim": {"interim": ["HTTP/2 103"], "body": "{}"},
      "/http2-lower": {"status_line": "http/2 200", "body": "{}"},
      "/no-code": {"status_line": "http/1.1 OK", "body": "{}"}})");
  // Closed before answering, too slow to answer, a status line that is no status
  // line, heads of another HTTP version than ours, and TLS spoken to a plain server.
  for (const std::string& url :
       {server.origin() + "/closed", server.origin() + "/stalled", server.origin() + "/garbled",
        server.origin() + "/http2", server.origin() + "/http2-redirect",
        server.origin() + "/http2-interim", server.origin() + "/http2-lower",
        server.origin() + "/no-code", server.origin("https") + "/closed"}) {
    // Every case fails with the same "error sending request" text, whether the connection closed,
    // timed out, sent a bad head or used the wrong protocol.
    auto response = send(get(url));
    ASSERT_FALSE(response.has_value()) << url;
    EXPECT_EQ(response.error(), "error sending request for url (" + url + ")");
  }
}

}  // namespace
}  // namespace https_test
