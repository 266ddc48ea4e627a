// The URL parser against a table of inputs whose expected texts are Node's.
#include "platform/https/url.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/python_server.hpp"

namespace {

struct UrlCase {
  const char* name;
  const char* input;
  const char* base;      // nullptr: parsed on its own
  const char* expected;  // nullptr: no URL
};

const UrlCase url_cases[] = {
    {"SitePing", "https://example.com/api/desktop/immo/ping", nullptr,
     "https://example.com/api/desktop/immo/ping"},
    {"SchemeAndHostLowered", "HTTPS://Example.COM:443/a", nullptr, "https://example.com/a"},
    {"DefaultHttpPortDropped", "http://example.com:80/", nullptr, "http://example.com/"},
    {"PortWithLeadingZeros", "http://h:080/", nullptr, "http://h/"},
    {"OtherPortKept", "http://example.com:8080/", nullptr, "http://example.com:8080/"},
    {"FtpKeepsItsForm", "ftp://127.0.0.1/api/desktop/immo/ping", nullptr,
     "ftp://127.0.0.1/api/desktop/immo/ping"},
    {"FtpDefaultPort", "ftp://h:21/x", nullptr, "ftp://h/x"},
    {"BareHostIsNoUrl", "example.com/api", nullptr, nullptr},
    {"HostAndPortReadAsScheme", "localhost:8080/api", nullptr, "localhost:8080/api"},
    {"OuterSpaceTrimmedInnerEncoded", "  https://example.com/a b?c d#e f  ", nullptr,
     "https://example.com/a%20b?c%20d#e%20f"},
    {"TabAndNewlineRemoved", "https://ex\tam\nple.com/p", nullptr, "https://example.com/p"},
    {"DotSegments", "https://example.com/a/./b/../c/%2e/d/%2E%2E/e", nullptr,
     "https://example.com/a/c/e"},
    {"DotDotAtEnd", "https://example.com/a/..", nullptr, "https://example.com/"},
    {"DotAtEnd", "https://example.com/a/.", nullptr, "https://example.com/a/"},
    {"DotDotAboveRoot", "https://example.com/..//x", nullptr, "https://example.com//x"},
    {"BackslashesInSpecial", "http:\\\\example.com\\a\\b", nullptr, "http://example.com/a/b"},
    {"BackslashDotSegment", "http://h/\\x/../y", nullptr, "http://h//y"},
    {"SingleSlashAuthority", "http:/example.com/x", nullptr, "http://example.com/x"},
    {"NoSlashAuthority", "http:example.com/x", nullptr, "http://example.com/x"},
    {"UserinfoEncoded", "http://user:pa ss@host/", nullptr, "http://user:pa%20ss@host/"},
    {"SeveralAtSigns", "http://us@er:p@ss@host/", nullptr, "http://us%40er:p%40ss@host/"},
    {"EmptyUserinfoDropped", "http://:@host/", nullptr, "http://host/"},
    {"UserinfoWithoutHost", "http://user@/x", nullptr, nullptr},
    {"Ipv4HexShorthand", "http://0x7f.1/", nullptr, "http://127.0.0.1/"},
    {"Ipv4Octal", "http://0177.0.0.1/", nullptr, "http://127.0.0.1/"},
    {"Ipv4OneNumber", "http://2130706433/", nullptr, "http://127.0.0.1/"},
    {"Ipv4Largest", "http://4294967295/", nullptr, "http://255.255.255.255/"},
    {"Ipv4TooLarge", "http://4294967296/", nullptr, nullptr},
    {"Ipv4TrailingDot", "http://127.0.0.1./", nullptr, "http://127.0.0.1/"},
    {"Ipv4FiveParts", "http://1.2.3.4.5/", nullptr, nullptr},
    {"Ipv4PartOver255", "http://1.256.1.1/", nullptr, nullptr},
    {"Ipv4BadOctal", "http://1.2.3.09/", nullptr, nullptr},
    {"NameEndingInNumber", "http://foo.1.2/", nullptr, nullptr},
    {"NameEndingInHex", "http://foo.0x/", nullptr, nullptr},
    {"Ipv6Loopback", "http://[::1]:8080/", nullptr, "http://[::1]:8080/"},
    {"Ipv6Compressed", "http://[0:0:0:0:0:0:0:1]/", nullptr, "http://[::1]/"},
    {"Ipv6LowerCase", "http://[2001:DB8::0:1]/", nullptr, "http://[2001:db8::1]/"},
    {"Ipv6LongestRunCompressed", "http://[1:0:0:2:0:0:0:3]/", nullptr, "http://[1:0:0:2::3]/"},
    {"Ipv6Full", "http://[1:2:3:4:5:6:7:8]/", nullptr, "http://[1:2:3:4:5:6:7:8]/"},
    {"Ipv6EmbeddedIpv4", "http://[::ffff:192.168.0.1]/", nullptr, "http://[::ffff:c0a8:1]/"},
    {"Ipv6ShortIpv4", "http://[::1.2.3]/", nullptr, nullptr},
    {"Ipv6TwoCompressions", "http://[1::2::3]/", nullptr, nullptr},
    {"Ipv6Unclosed", "http://[::1/", nullptr, nullptr},
    {"Ipv6NinePieces", "http://[1:2:3:4:5:6:7:8:9]/", nullptr, nullptr},
    {"SpaceInHost", "http://exa mple.com/", nullptr, nullptr},
    {"EncodedSpaceInHost", "http://exa%20mple.com/", nullptr, nullptr},
    {"EncodedLetterInHost", "http://ex%41mple.com/", nullptr, "http://example.com/"},
    {"PipeInHost", "http://exa|mple.com/", nullptr, nullptr},
    {"NonAsciiHost", "http://café.fr/", nullptr, "http://xn--caf-dma.fr/"},
    {"NonAsciiHostWithPath", "http://münchen.de/path", nullptr, "http://xn--mnchen-3ya.de/path"},
    {"IdeographicFullStop", "http://EXAMPLE。COM/", nullptr, "http://example.com/"},
    {"EmptyHost", "http://", nullptr, nullptr},
    {"PortLargest", "http://h:65535/", nullptr, "http://h:65535/"},
    {"PortTooLarge", "http://h:65536/", nullptr, nullptr},
    {"PortEmpty", "http://h:/x", nullptr, "http://h/x"},
    {"PortNotNumber", "http://h:8a/", nullptr, nullptr},
    {"QueryAndFragmentSets", "https://example.com?q=\"x'<>`#f\"x'<>` {}", nullptr,
     "https://example.com/?q=%22x%27%3C%3E`#f%22x'%3C%3E%60%20{}"},
    {"SpecialQueryQuote", "wss://h/?q='", nullptr, "wss://h/?q=%27"},
    {"NonSpecialQueryQuote", "foo://h/?q='", nullptr, "foo://h/?q='"},
    {"NonAsciiEverywhere", "https://h/é?é#é", nullptr, "https://h/%C3%A9?%C3%A9#%C3%A9"},
    {"PathSet", "https://h/{}|^`\"<>", nullptr, "https://h/%7B%7D|^%60%22%3C%3E"},
    {"BadEscapesKept", "https://h/%zz%4G", nullptr, "https://h/%zz%4G"},
    {"EncodedSlashKept", "https://h/a%2fb", nullptr, "https://h/a%2fb"},
    {"OpaquePath", "foo:bar baz?q#f", nullptr, "foo:bar baz?q#f"},
    {"NonSpecialHostKeepsCase", "foo://HOST/Path", nullptr, "foo://HOST/Path"},
    {"NonSpecialEmptyHost", "foo://", nullptr, "foo://"},
    {"FileDriveLetter", "file:///C:/x/../..", nullptr, "file:///C:/"},
    {"FileLocalhostDropped", "file://localhost/etc/passwd", nullptr, "file:///etc/passwd"},
    {"EmptyQueryAndFragment", "http://h/?#", nullptr, "http://h/?#"},
    {"RelativeAbsolutePath", "/next", "http://site.test:8080/a/b/c?x#y",
     "http://site.test:8080/next"},
    {"RelativeSibling", "next", "http://site.test:8080/a/b/c?x#y",
     "http://site.test:8080/a/b/next"},
    {"RelativeParent", "../x", "http://site.test:8080/a/b/c?x#y", "http://site.test:8080/a/x"},
    {"RelativeQuery", "?q", "http://site.test:8080/a/b/c?x#y", "http://site.test:8080/a/b/c?q"},
    {"RelativeFragment", "#f", "http://site.test:8080/a/b/c?x#y",
     "http://site.test:8080/a/b/c?x#f"},
    {"RelativeEmpty", "", "http://site.test:8080/a/b/c?x#y", "http://site.test:8080/a/b/c?x"},
    {"RelativeOtherAuthority", "//other:81/p", "http://site.test:8080/a/b/c?x#y",
     "http://other:81/p"},
    {"RelativeBackslashAuthority", "\\\\other\\x", "http://site.test:8080/a/b/c?x#y",
     "http://other/x"},
    {"RelativeSameSchemeNoSlash", "http:rel", "http://site.test:8080/a/b/c?x#y",
     "http://site.test:8080/a/b/rel"},
    {"RelativeOtherSchemeNoSlash", "https:rel", "http://site.test:8080/a/b/c?x#y", "https://rel/"},
    {"RelativeAbsoluteFtp", "ftp://x/y", "http://site.test:8080/a/b/c?x#y", "ftp://x/y"},
    {"RelativeToOpaqueBase", "x", "foo:opaque", nullptr},
};

std::optional<std::string> ours(const UrlCase& c) {
  std::optional<https::Url> base;
  if (c.base) {
    base = https::parse_url(c.base);
    if (!base)
      return "(base refused)";
  }
  auto url = https::parse_url(c.input, base ? &*base : nullptr);
  if (!url)
    return std::nullopt;
  return https::serialize_url(*url);
}

class UrlTable : public testing::TestWithParam<UrlCase> {};

TEST_P(UrlTable, SerialisesAsTheTableSays) {
  const UrlCase& c = GetParam();
  const auto expected = c.expected ? std::optional<std::string>(c.expected) : std::nullopt;
  EXPECT_EQ(ours(c), expected);
}

INSTANTIATE_TEST_SUITE_P(Url, UrlTable, testing::ValuesIn(url_cases),
                         [](const auto& info) { return std::string(info.param.name); });

std::string json_string(const char* text) {
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    const auto b = static_cast<unsigned char>(*p);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += *p;
    } else if (b < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", b);
      out += escape;
    } else {
      out += *p;
    }
  }
  return out + "\"";
}

// The table's expectations are Node's own answers: a row that drifts from
// the browsers' rules shows up here, not only as a change of our parser.
TEST(UrlTableAgainstNode, NodeGivesEveryExpectedText) {
  test_support::TempDir dir;
  std::string rows = "[";
  for (const auto& c : url_cases) {
    rows += rows.size() > 1 ? "," : "";
    rows += "[" + json_string(c.input) + "," + (c.base ? json_string(c.base) : "null") + "]";
  }
  test_support::write_file(dir.path() / "rows.json", rows + "]");
  const std::string command = "node '" +
                              test_support::support_script("../https/url_oracle.js").string() +
                              "' '" + (dir.path() / "rows.json").string() + "'";
  FILE* node = popen(command.c_str(), "r");
  ASSERT_NE(node, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, node)) > 0;)
    output.append(buffer, n);
  ASSERT_EQ(pclose(node), 0) << "node failed";
  std::size_t at = 0;
  for (const auto& c : url_cases) {
    const auto end = output.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "node gave too few lines";
    EXPECT_EQ(output.substr(at, end - at), c.expected ? c.expected : "") << c.name;
    at = end + 1;
  }
}

}  // namespace
