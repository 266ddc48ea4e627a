// TLS against test servers whose certificates come from a CA handed to the client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "https/client_fixture.hpp"
#include "platform/https/curl_connector.hpp"

namespace https_test {
namespace {

using test_support::RecordingServer;

const char* const ping_route = R"({"/ping": {"body": "{}"}})";

struct TlsCase {
  const char* name;
  const char* certificate;  // which of the test certificates the server shows
  std::vector<std::string> server_options;
  const char* tls_line;  // what the server saw of the handshake; nullptr: refused
};

const TlsCase tls_cases[] = {
    {"Tls13", "server", {"--alpn", "h2,http/1.1"}, "tls 1.3 http/1.1 -"},
    {"Tls12RsaAesGcm",
     "server",
     {"--tls-max", "1.2", "--ciphers", "ECDHE-RSA-AES128-GCM-SHA256"},
     "tls 1.2 - -"},
    {"Tls12EcdsaChacha",
     "server_ec",
     {"--tls-max", "1.2", "--ciphers", "ECDHE-ECDSA-CHACHA20-POLY1305"},
     "tls 1.2 - -"},
    {"Tls12Aes256P384",
     "server",
     {"--tls-max", "1.2", "--ciphers", "ECDHE-RSA-AES256-GCM-SHA384", "--curve", "secp384r1"},
     "tls 1.2 - -"},
    {"Tls12CbcRefused",
     "server",
     {"--tls-max", "1.2", "--ciphers", "ECDHE-RSA-AES128-SHA256"},
     nullptr},
    {"Tls12WithoutEcdheRefused",
     "server",
     {"--tls-max", "1.2", "--ciphers", "AES128-GCM-SHA256"},
     nullptr},
    {"Tls12CurveP521Refused",
     "server",
     {"--tls-max", "1.2", "--ciphers", "ECDHE-RSA-AES128-GCM-SHA256", "--curve", "secp521r1"},
     nullptr},
    // Security level 0 lets this OpenSSL still offer TLS 1.1.
    {"Tls11Refused",
     "server",
     {"--tls-min", "1.1", "--tls-max", "1.1", "--ciphers", "DEFAULT:@SECLEVEL=0"},
     nullptr},
    {"SelfSignedRefused", "self", {}, nullptr},
    {"NameMismatchRefused", "other", {}, nullptr},
};

class TlsHandshake : public ClientTest, public testing::WithParamInterface<TlsCase> {};

TEST_P(TlsHandshake, AcceptsOnlyTheAgreedSettings) {
  const TlsCase& c = GetParam();
  auto options = certificates().server_args(c.certificate);
  options.insert(options.end(), c.server_options.begin(), c.server_options.end());
  RecordingServer server(dir.path(), ping_route, options);
  const std::string url = server.origin("https") + "/ping";
  auto response = send(get(url));
  if (!c.tls_line) {
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error(), "error sending request for url (" + url + ")");
    EXPECT_TRUE(server.requests().empty());
    return;
  }
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(server.tls_lines(), std::vector<std::string>{c.tls_line});
  ASSERT_EQ(server.requests().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Tls, TlsHandshake, testing::ValuesIn(tls_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A name, unlike an address, goes out as SNI and is matched against the certificate.
TEST_F(ClientTest, HostNameIsSentAndVerified) {
  RecordingServer server(dir.path(), ping_route, certificates().server_args("server"));
  const std::string url = "https://localhost:" + std::to_string(server.port()) + "/ping";
  auto response = send(get(url));
  ASSERT_TRUE(response.has_value()) << response.error();
  EXPECT_EQ(server.tls_lines(), std::vector<std::string>{"tls 1.3 - localhost"});
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ClientTest, BuiltInRootsDoNotKnowTheTestCa) {
  RecordingServer server(dir.path(), ping_route, certificates().server_args("server"));
  https::CurlConnector connector;
  auto client = connector.build(settings);
  ASSERT_TRUE(client.has_value());
  const std::string url = server.origin("https") + "/ping";
  auto response = (*client)->send(get(url));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "error sending request for url (" + url + ")");
}

TEST_F(ClientTest, PlainHttpStaysPlain) {
  RecordingServer server(dir.path(), ping_route);
  ASSERT_TRUE(send(get(server.origin("http") + "/ping")).has_value());
  EXPECT_TRUE(server.tls_lines().empty());
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace https_test
