// What the client suites share: a clean proxy environment, short limits, the test CA.
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/https/client.hpp"
#include "support/python_server.hpp"

namespace https_test {

// The variables the client reads; unset for each test and put back after it.
class ProxyVariables {
 public:
  ProxyVariables();
  ~ProxyVariables();
  void set(const std::string& name, const std::string& value);

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

// A recording_proxy.py child that keeps the head of each request it gets, byte
// for byte: the CONNECT of a tunnel is seen nowhere else.
class HeadRecordingProxy {
 public:
  explicit HeadRecordingProxy(const std::filesystem::path& dir);
  std::string origin() const { return server_.origin(); }
  // Each head up to and with its empty line, in arrival order.
  std::vector<std::string> heads() const;

 private:
  std::filesystem::path heads_;
  test_support::PythonServer server_;
};

// The test CA and certificates, made once for the whole test program.
const test_support::TestCertificates& certificates();

class ClientTest : public testing::Test {
 public:
  // What every request of get() and post() carries after its request line:
  // host, accept, user-agent, then the two token headers when `tokens`.
  static std::string agreed_headers(int port, bool tokens = true);
  // The same for a `host` other than 127.0.0.1:PORT.
  static std::string agreed_headers(const std::string& host, bool tokens = true);

  static https::Request get(std::string url);
  static https::Request post(std::string url, std::optional<std::string> body);

 protected:
  // Sends through a connector that trusts only the test CA.
  std::expected<https::Response, std::string> send(const https::Request& request);

  ProxyVariables proxy_variables;
  test_support::TempDir dir;
  https::ClientSettings settings{.user_agent = "LumerandDesktop/0.1",
                                 .head_timeout = std::chrono::seconds(10),
                                 .body_timeout = std::chrono::seconds(10)};
};

}  // namespace https_test
