// site_request against a python3 site on 127.0.0.1, and now_stamp.
#include "lib/commands/site_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "platform/https/curl_connector.hpp"
#include "platform/json/reader.hpp"
#include "site/site_server.hpp"

namespace {

using site_test::SiteServer;

// The ping path is a neutral target; it answers whatever server_.reply last set.
constexpr const char* ping = "/api/desktop/immo/ping";

// The token is wrapped in space, tab, U+00A0 and a newline, and the tests expect plain "tok-3f9a"
// on the wire. So trimming covers Unicode white space, not only ASCII.
class SiteRequest : public testing::Test {
 protected:
  SiteRequest() {
    sync_.base_url = server_.url();
    sync_.token = " \t tok-3f9a\u00a0\n";
  }

  // Calls site_request with the fixture's sync state, its connector and the default client
  // settings.
  std::expected<json::Value, std::string> request(std::string_view method, std::string_view path,
                                                  std::optional<json::Value> body = std::nullopt) {
    return commands::site_request(method, sync_, path, std::move(body), connector_,
                                  commands::site_client_settings());
  }

  SiteServer& server_ = site_test::shared_server();
  https::CurlConnector connector_;
  workspace::SyncState sync_;
};

// The body goes out compact, with keys sorted at each level (alpha before zeta, a before b).
// Integers carry no decimal point, the quote is escaped and é is sent as raw UTF-8. The token
// appears both as a Bearer authorization and in the custom token header.
TEST_F(SiteRequest, SendsTheTrimmedTokenInBothHeadersAndTheBodyCompactWithSortedKeys) {
  server_.reply(200, R"({"ok": true, "contract": "c-1"})");
  json::Value body = json::Object{
      {"zeta", json::Array{1, -2, 2.5, nullptr}},
      {"alpha", json::Object{{"b", "é\"x"}, {"a", false}}},
  };

  auto reply = request("POST", "/api/desktop/immo/snapshot", body);

  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(*reply, json::Value(json::Object{{"contract", "c-1"}, {"ok", true}}));
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& sent = requests[0];
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/api/desktop/immo/snapshot");
  EXPECT_EQ(sent.header("authorization"), std::vector<std::string>{"Bearer tok-3f9a"});
  EXPECT_EQ(sent.header("x-lumera-desktop-token"), std::vector<std::string>{"tok-3f9a"});
  EXPECT_EQ(sent.header("user-agent"), std::vector<std::string>{"LumerandDesktop/0.1"});
  EXPECT_EQ(sent.header("content-type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(sent.body, R"({"alpha":{"a":false,"b":"é\"x"},"zeta":[1,-2,2.5,null]})");
}

// Any method text other than exactly "POST" gives a GET, so "post", "PUT" and "" are all sent as
// GETs without a body or content-type.
TEST_F(SiteRequest, UsesPostOnlyForTheExactTextPost) {
  for (const char* method : {"post", "PUT", "", "GET"}) {
    auto reply = request(method, ping);
    ASSERT_TRUE(reply.has_value()) << method << ": " << reply.error();
  }
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 4u);
  for (const auto& sent : requests) {
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(sent.body, "");
    EXPECT_TRUE(sent.header("content-type").empty());
    EXPECT_EQ(sent.header("x-lumera-desktop-token"), std::vector<std::string>{"tok-3f9a"});
  }
}

struct BaseUrlCase {
  const char* name;
  const char* suffix;  // written after the server's own "http://127.0.0.1:PORT"
  const char* path;    // the path the server then receives
};

// Whitespace is trimmed before slashes are stripped. "// \t\n" becomes "//" and then empty. In "/
// /" only the last slash goes, leaving "/ ", whose space is sent as %20. A base path of its own is
// kept in front of the API path.
const BaseUrlCase base_urls[] = {
    {"TrailingSlashes", "///", "/api/desktop/immo/ping"},
    {"SpacesAfterSlashes", "// \t\n", "/api/desktop/immo/ping"},
    {"SpaceBetweenSlashes", "/ /", "/%20/api/desktop/immo/ping"},
    {"OwnPath", "/site/v2/", "/site/v2/api/desktop/immo/ping"},
};

class BaseUrl : public SiteRequest, public testing::WithParamInterface<BaseUrlCase> {};

// The two leading spaces are trimmed as well.
TEST_P(BaseUrl, IsTrimmedThenLosesItsTrailingSlashesBeforeThePath) {
  sync_.base_url = "  " + server_.url() + GetParam().suffix;
  auto reply = request("GET", ping);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Site, BaseUrl, testing::ValuesIn(base_urls),
                         [](const auto& info) { return std::string(info.param.name); });

struct SettingCase {
  const char* name;
  const char* base_url;
  const char* token;
  const char* text;
};

// The token is checked before the URL: the first row also has an empty URL, yet gets the token
// text, and U+3000 counts as blank. "  /  " trims to "/", which then loses its slash and is empty.
const SettingCase blank_settings[] = {
    {"TokenOfSpacesBeforeAnyUrlCheck", "", " \t\u3000 ",
     "Token desktop manquant. Collez-le dans Sync."},
    {"EmptyToken", "http://127.0.0.1:9", "", "Token desktop manquant. Collez-le dans Sync."},
    {"UrlOfSlashes", "///", "tok", "URL du site manquante."},
    {"UrlOfWhiteSpace", " \t\n ", "tok", "URL du site manquante."},
    {"UrlOfSlashBetweenSpaces", "  /  ", "tok", "URL du site manquante."},
    {"EmptyUrl", "", "tok", "URL du site manquante."},
};

class BlankSetting : public SiteRequest, public testing::WithParamInterface<SettingCase> {};

// Even a POST with a body sends nothing when a setting is blank.
TEST_P(BlankSetting, FailsWithItsTextAndSendsNothing) {
  sync_.base_url = GetParam().base_url;
  sync_.token = GetParam().token;
  auto reply = request("POST", ping, json::Object{});
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), GetParam().text);
  EXPECT_TRUE(server_.requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Site, BlankSetting, testing::ValuesIn(blank_settings),
                         [](const auto& info) { return std::string(info.param.name); });

// 500 characters of one, two, three and four bytes each.
std::string multibyte_text() {
  std::string text;
  for (int i = 0; i < 125; ++i) text += "aé€𝄞";
  return text;
}

struct ReplyCase {
  const char* name;
  int status;
  std::string body;
  std::string text;  // the error text, or the JSON text of the value given back
  bool succeeds = false;
};

// The first row's excerpt is 45 groups, which is 450 bytes or 180 characters, so an error excerpt
// is capped by characters, not bytes. Any status from 200 to 299 parses the body as JSON, and
// unknown codes get "<unknown status code>". Parse errors carry a 1-based column: "[1, 2] x" fails
// at column 8, where the x stands.
const ReplyCase replies[] = {
    {"Unauthorized500Chars", 401, multibyte_text(),
     "Site HTTP 401 Unauthorized: " + multibyte_text().substr(0, 45 * 10)},
    {"UnknownStatus", 599, "x", "Site HTTP 599 <unknown status code>: x"},
    {"EmptyNotFound", 404, "", "Site HTTP 404 Not Found: "},
    {"TeapotWording", 418, "{}", "Site HTTP 418 I'm a teapot: {}"},
    {"UnprocessableWording", 422, "no", "Site HTTP 422 Unprocessable Entity: no"},
    {"PayloadWording", 413, "big", "Site HTTP 413 Payload Too Large: big"},
    {"EmptyOk", 200, "", "JSON: EOF while parsing a value at line 1 column 0"},
    {"ArrayThenText", 200, "[1, 2] x", "JSON: trailing characters at line 1 column 8"},
    {"UnclosedObject", 201, "{\"a\": 1", "JSON: EOF while parsing an object at line 1 column 7"},
    {"Null", 200, "null", "null", true},
    {"StringWithWhiteSpace", 203, " \n\"hé\"\t", "\"hé\"", true},
    {"Status299WithValue", 299, "[true]", "[true]", true},
};

class Reply : public SiteRequest, public testing::WithParamInterface<ReplyCase> {};

// A success is compared as parsed values, so whitespace around the body does not matter.
TEST_P(Reply, IsJudgedByItsStatusAndText) {
  server_.reply(GetParam().status, GetParam().body);
  auto reply = request("GET", ping);
  if (GetParam().succeeds) {
    ASSERT_TRUE(reply.has_value()) << reply.error();
    EXPECT_EQ(*reply, *json::parse(GetParam().text));
  } else {
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), GetParam().text);
  }
}

INSTANTIATE_TEST_SUITE_P(Site, Reply, testing::ValuesIn(replies),
                         [](const auto& info) { return std::string(info.param.name); });

// However the server spells its status line, the status is the one the client read.
TEST_F(SiteRequest, StatusLineIsJudgedByTheCodeTheClientRead) {
  // Doubled spaces in the status line are accepted.
  server_.reply_status_line("HTTP/1.1  404  Not Found", "absent");
  auto refused = request("GET", ping);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Site HTTP 404 Not Found: absent");
  server_.reply_status_line("http/1.1 401 Unauthorized", "who?");
  auto lower = request("GET", ping);
  ASSERT_FALSE(lower.has_value());
  EXPECT_EQ(lower.error(), "Site HTTP 401 Unauthorized: who?");
  // Another HTTP version than ours is no reply at all.
  server_.reply_status_line("HTTP/2 200", "{}");
  auto malformed = request("GET", ping);
  ASSERT_FALSE(malformed.has_value());
  EXPECT_EQ(malformed.error(),
            "Réseau: error sending request for url (" + server_.url() + std::string(ping) + ")");
}

// Bad bytes are replaced rather than refused, both in a JSON body and in an error excerpt.
TEST_F(SiteRequest, ReadsInvalidUtf8WithReplacementCharacters) {
  server_.reply_bytes(200, "22 61 ff 62 c3 22");  // "a\xffb\xc3"
  auto value = request("GET", ping);
  ASSERT_TRUE(value.has_value()) << value.error();
  EXPECT_EQ(*value, json::Value("a\uFFFDb\uFFFD"));

  server_.reply_bytes(500, "61 ed a0 80 62");  // an encoded surrogate: one U+FFFD per byte
  auto refused = request("GET", ping);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "Site HTTP 500 Internal Server Error: a\uFFFD\uFFFD\uFFFDb");
}

// Each of the 200 invalid bytes becomes a three-byte U+FFFD. The excerpt stops at 180 whole
// characters, the same cap as above, so no character is cut in half.
TEST_F(SiteRequest, ExcerptKeepsWholeCharactersOfAnInvalidBody) {
  std::string hex;
  for (int i = 0; i < 200; ++i) hex += "ff";
  server_.reply_bytes(403, hex);
  auto refused = request("GET", ping);
  ASSERT_FALSE(refused.has_value());
  std::string excerpt;
  for (int i = 0; i < 180; ++i) excerpt += "\uFFFD";
  EXPECT_EQ(refused.error(), "Site HTTP 403 Forbidden: " + excerpt);
}

// With a 300 ms body timeout, the partial body already received is dropped. A 200 then fails as
// empty JSON text, and a 500 gets an empty excerpt.
TEST_F(SiteRequest, ABodyThatStallsIsReadAsEmpty) {
  https::ClientSettings settings = commands::site_client_settings();
  settings.body_timeout = std::chrono::milliseconds(300);
  const std::pair<int, std::string> cases[] = {
      {200, "JSON: EOF while parsing a value at line 1 column 0"},
      {500, "Site HTTP 500 Internal Server Error: "},
  };
  for (const auto& [status, text] : cases) {
    server_.reply_stalled(status, R"({"a":)", 3);
    auto reply = commands::site_request("GET", sync_, ping, std::nullopt, connector_, settings);
    ASSERT_FALSE(reply.has_value());
    EXPECT_EQ(reply.error(), text);
  }
}

struct ClientFailureCase {
  const char* name;
  std::string base_url;
  const char* token;
  std::string text;
};

const std::string refused_base = "http://127.0.0.1:" + std::to_string(site_test::closed_port());

// A host without a scheme, and a token that still holds a line break after trimming, both fail
// while the request is built, with no URL in the text. The FTP URL is shown lower-cased and
// without its default port 21. A refused connection names the full URL.
const ClientFailureCase client_failures[] = {
    {"ConnectionRefused", refused_base, "tok",
     "Réseau: error sending request for url (" + refused_base + "/api/desktop/immo/ping)"},
    {"BareHost", "site.invalid", "tok", "Réseau: builder error"},
    {"FtpScheme", "FTP://127.0.0.1:21/", "tok",
     "Réseau: builder error for url (ftp://127.0.0.1/api/desktop/immo/ping)"},
    {"TokenWithLineBreak", "http://127.0.0.1:9", " ab\ncd ", "Réseau: builder error"},
};

class ClientFailure : public SiteRequest, public testing::WithParamInterface<ClientFailureCase> {};

TEST_P(ClientFailure, IsReportedAsANetworkError) {
  sync_.base_url = GetParam().base_url;
  sync_.token = GetParam().token;
  auto reply = request("GET", ping);
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Site, ClientFailure, testing::ValuesIn(client_failures),
                         [](const auto& info) { return std::string(info.param.name); });

// A client that can't be set up is the one fault a real connector won't produce on demand.
class RefusingConnector final : public https::Connector {
 public:
  // Fails on every call, whatever the settings.
  std::expected<std::unique_ptr<https::Client>, std::string> build(
      const https::ClientSettings&) override {
    return std::unexpected(std::string("builder error"));
  }
};

// A connector that cannot build a client gives an "HTTP: " error, not the "Réseau: " prefix of
// request failures.
TEST(SiteRequestBuild, AClientThatCannotBeBuiltIsAnHttpError) {
  RefusingConnector connector;
  workspace::SyncState sync;
  sync.base_url = "https://example.invalid";
  sync.token = "tok";
  auto reply = commands::site_request("GET", sync, ping, std::nullopt, connector,
                                      commands::site_client_settings());
  ASSERT_FALSE(reply.has_value());
  EXPECT_EQ(reply.error(), "HTTP: builder error");
}

// The stamp is cut down to the minute, never rounded, so 09:05:59.999 stays 09:05. A leap day is
// formatted like any other day.
TEST(NowStamp, FormatsTheUtcMinute) {
  using namespace std::chrono;
  struct Case {
    sys_time<milliseconds> at;
    const char* text;
  };
  const Case cases[] = {
      {sys_days{2026y / March / 7} + 9h + 5min, "2026-03-07 09:05 UTC"},
      {sys_days{2026y / March / 7} + 9h + 5min + 59s + 999ms, "2026-03-07 09:05 UTC"},
      {sys_days{1999y / December / 31} + 23h + 59min + 30s, "1999-12-31 23:59 UTC"},
      {sys_days{2028y / February / 29}, "2028-02-29 00:00 UTC"},
  };
  for (const auto& c : cases) {
    platform::FixedClock clock(c.at);
    EXPECT_EQ(commands::now_stamp(clock), c.text);
  }
}

}  // namespace
