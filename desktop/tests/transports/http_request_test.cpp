// Framing one HTTP/1.1 request: complete, incomplete, refused, keep-alive.
#include "platform/shell/bridge/http_request.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using shell::bridge::Incomplete;
using shell::bridge::Limits;
using shell::bridge::Malformed;
using shell::bridge::parse_request;
using shell::bridge::Parsed;

// Small limits so the edges are cheap to reach.
const Limits small{/*max_head=*/256, /*max_body=*/16};

// One request that must parse: the bytes taken from the buffer, the body, and whether the
// connection stays open.
struct FramedCase {
  const char* name;
  std::string buffer;
  std::size_t consumed;
  const char* body;
  bool keep_alive;
};

// consumed counts only through the first request: "GET / HTTP/1.1\r\nHost: x\r\n\r\n" is 16 + 9 +
// 2 = 27 bytes, the POST adds its 2 body bytes to a 43-byte head for 45, leading empty lines count
// (4 + 18 = 22), and a second pipelined request stays in the buffer.
const FramedCase framed_cases[] = {
    {"GetNoBody", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", 27, "", true},
    {"PostWithBody", "POST /ipc/a HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}", 45, "{}", true},
    {"OnlyTheFirstOfTwo", "GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n", 19, "", true},
    {"LeadingEmptyLinesSkipped", "\r\n\r\nGET / HTTP/1.1\r\n\r\n", 22, "", true},
    {"BareLineFeeds", "POST /x HTTP/1.1\nContent-Length: 1\n\nZ", 37, "Z", true},
    {"LowerCaseLength", "POST /x HTTP/1.1\r\ncontent-length: 3\r\n\r\nabc", 42, "abc", true},
    {"RepeatedEqualLength", "POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nq",
     59, "q", true},
    {"BodyAtTheCap", "POST /x HTTP/1.1\r\nContent-Length: 16\r\n\r\n0123456789abcdef", 56,
     "0123456789abcdef", true},
    {"CloseAmongTokens", "GET / HTTP/1.1\r\nConnection: Upgrade, Close\r\n\r\n", 46, "", false},
    {"Http10ClosesByDefault", "GET / HTTP/1.0\r\n\r\n", 18, "", false},
    {"Http10KeepAlive", "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 42, "", true},
};

class Framed : public testing::TestWithParam<FramedCase> {};

TEST_P(Framed, TakesExactlyOneRequest) {
  const auto& c = GetParam();
  auto result = parse_request(c.buffer, small);
  ASSERT_TRUE(std::holds_alternative<Parsed>(result));
  const auto& parsed = std::get<Parsed>(result);
  EXPECT_EQ(parsed.consumed, c.consumed);
  EXPECT_EQ(parsed.request.body, c.body);
  EXPECT_EQ(parsed.request.keep_alive, c.keep_alive);
}

// The lambda turns each case's name into its test name, so names must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Requests, Framed, testing::ValuesIn(framed_cases),
                         [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
  const char* name;
  std::string buffer;
  int status;  // 0: incomplete
};

// Under small, a head past 256 bytes is refused with 431 whether or not it has ended, and a
// declared length over 16 gets 413 before any body arrives; a length too big for any integer is
// also 413, while a non-digit one is 400.
const RefusedCase refused_cases[] = {
    {"HeadNotFinished", "GET / HTTP/1.1\r\nHost: x\r\n", 0},
    {"BodyNotArrived", "POST /x HTTP/1.1\r\nContent-Length: 4\r\n\r\nab", 0},
    {"HeadTooLongUnfinished", "GET /" + std::string(300, 'a'), 431},
    {"HeadTooLongFinished", "GET / HTTP/1.1\r\nX: " + std::string(300, 'a') + "\r\n\r\n", 431},
    {"BodyOverTheCap", "POST /x HTTP/1.1\r\nContent-Length: 17\r\n\r\n", 413},
    {"LengthBeyondAnyInteger", "POST /x HTTP/1.1\r\nContent-Length: 123456789012345678901\r\n\r\n",
     413},
    {"LengthNotDigits", "POST /x HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
    {"ConflictingLengths", "POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
     400},
    {"Chunked", "POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
    {"SpaceBeforeColon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", 400},
    {"NoColon", "GET / HTTP/1.1\r\nHost\r\n\r\n", 400},
    {"FoldedHeader", "GET / HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n", 400},
    {"TwoWordRequestLine", "GET /\r\n\r\n", 400},
    {"ExtraSpaceInRequestLine", "GET  / HTTP/1.1\r\n\r\n", 400},
    {"NotHttp", "GET / FTP/1.1\r\n\r\n", 400},
    {"Http2", "GET / HTTP/2.0\r\n\r\n", 505},
};

class Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, WaitsOrAnswersTheStatus) {
  const auto& c = GetParam();
  auto result = parse_request(c.buffer, small);
  // A zero status means the parser must ask for more bytes rather than answer.
  if (c.status == 0) {
    EXPECT_TRUE(std::holds_alternative<Incomplete>(result));
    return;
  }
  ASSERT_TRUE(std::holds_alternative<Malformed>(result));
  EXPECT_EQ(std::get<Malformed>(result).status, c.status);
}

INSTANTIATE_TEST_SUITE_P(Requests, Refused, testing::ValuesIn(refused_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpRequest, HeadersKeepTheirValuesAndAreFoundWhateverTheCase) {
  // Limits{} uses the default caps, not small.
  auto result = parse_request(
      "POST /ipc/plugin%3Aapp%7Cname?x=1 HTTP/1.1\r\nX-Invoke-Key:  k1 \r\n"
      "origin: http://127.0.0.1:9\r\n\r\n",
      Limits{});
  ASSERT_TRUE(std::holds_alternative<Parsed>(result));
  const auto& request = std::get<Parsed>(result).request;
  EXPECT_EQ(request.method, "POST");
  // The target is kept as sent, escapes and query included; header values lose surrounding spaces,
  // and names match in any case.
  EXPECT_EQ(request.target, "/ipc/plugin%3Aapp%7Cname?x=1");
  EXPECT_EQ(request.header("x-invoke-key"), "k1");
  EXPECT_EQ(request.header("Origin"), "http://127.0.0.1:9");
  // An absent header is an empty optional.
  EXPECT_FALSE(request.header("X-Window-Label").has_value());
}

}  // namespace
