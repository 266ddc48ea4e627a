/*
 * Implements the helpers the client suites share. ProxyVariables saves and clears a fixed list of
 * environment variables when it is built and puts them back when it is destroyed.
 * HeadRecordingProxy runs recording_proxy.py, which writes each request head into a file, and
 * heads() splits that file back into heads. certificates() makes the test CA once per process.
 * ClientTest builds a fresh CurlConnector that trusts that CA for each send, and supplies the
 * standard GET and POST requests together with the header text they must produce on the wire.
 */
#include "https/client_fixture.hpp"

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "platform/https/curl_connector.hpp"

namespace https_test {
namespace {

// Every name here is saved and unset for each test, REQUEST_METHOD included, so no value from the
// calling shell reaches the client.
const char* const variables[] = {"HTTP_PROXY",  "http_proxy", "HTTPS_PROXY",
                                 "https_proxy", "ALL_PROXY",  "all_proxy",
                                 "NO_PROXY",    "no_proxy",   "REQUEST_METHOD"};

}  // namespace

ProxyVariables::ProxyVariables() {
  for (const char* name : variables) {
    const char* value = std::getenv(name);
    // An absent variable is kept as nullopt rather than as an empty string, so the destructor can
    // tell "was unset" from "was set to empty".
    saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    unsetenv(name);
  }
}

// Restores each saved name: values that existed are set again and absent ones are unset, undoing
// both set() and anything the client touched.
ProxyVariables::~ProxyVariables() {
  for (const auto& [name, value] : saved_) {
    if (value)
      setenv(name.c_str(), value->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
}

// Only names in the list above are restored afterwards; setting any other name here would outlive
// the test.
void ProxyVariables::set(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
}

HeadRecordingProxy::HeadRecordingProxy(const std::filesystem::path& dir)
    : heads_(dir / "proxy-heads"),
      server_(test_support::support_script("recording_proxy.py"),
              {"--record", (dir / "proxy-lines").string(), "--heads", heads_.string()}) {}

// Cuts the recorded bytes at each blank line and keeps the four terminator bytes with each head; a
// trailing piece with no blank line yet is dropped. Example: "A\r\n\r\nB" gives just
// {"A\r\n\r\n"}.
std::vector<std::string> HeadRecordingProxy::heads() const {
  const std::string text = test_support::read_file(heads_);
  std::vector<std::string> out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n\r\n", at);
    if (end == std::string::npos)
      break;
    out.push_back(text.substr(at, end + 4 - at));
    at = end + 4;
  }
  return out;
}

// Function-local statics: the first call makes the CA and later calls reuse it; dir is constructed
// first, so it is destroyed after the certificates that live in it.
const test_support::TestCertificates& certificates() {
  static test_support::TempDir dir;
  static test_support::TestCertificates made(dir.path());
  return made;
}

// A new connector and client are built for every send, so changes to settings made inside a test
// apply; a build failure comes back with a "build: " prefix so it is not mistaken for a sending
// error.
std::expected<https::Response, std::string> ClientTest::send(const https::Request& request) {
  https::CurlConnector connector(certificates().ca_pem);
  auto client = connector.build(settings);
  if (!client)
    return std::unexpected("build: " + client.error());
  return (*client)->send(request);
}

std::string ClientTest::agreed_headers(int port, bool tokens) {
  return agreed_headers("127.0.0.1:" + std::to_string(port), tokens);
}

// Names are lowercase and in a fixed order, because tests compare the recorded head byte for byte.
std::string ClientTest::agreed_headers(const std::string& host, bool tokens) {
  return "host: " + host +
         "\r\n"
         "accept: */*\r\n"
         "user-agent: LumerandDesktop/0.1\r\n" +
         (tokens ? "authorization: Bearer tok-123\r\nx-lumera-desktop-token: tok-123\r\n" : "");
}

https::Request ClientTest::get(std::string url) {
  https::Request request;
  request.method = "GET";
  request.url = std::move(url);
  // The token travels both as the bearer token and as the custom header, which is why
  // agreed_headers with tokens expects both lines.
  request.bearer_token = "tok-123";
  request.headers = {{"X-Lumera-Desktop-Token", "tok-123"}};
  return request;
}

https::Request ClientTest::post(std::string url, std::optional<std::string> body) {
  // Built from get(), so a POST carries the same token headers unless the test clears them.
  https::Request request = get(std::move(url));
  request.method = "POST";
  request.json_body = std::move(body);
  return request;
}

}  // namespace https_test
