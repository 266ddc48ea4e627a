// A blocking HTTP/1.1 client over TLS, behind an interface the site client calls.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace https {

struct ClientSettings {
  std::string user_agent;
  // From the start of sending to the end of the reply's head, redirects included.
  std::chrono::milliseconds head_timeout{std::chrono::seconds(30)};
  // From the start of reading the body.
  std::chrono::milliseconds body_timeout{std::chrono::seconds(30)};
};

struct Request {
  std::string method;  // "GET" or "POST"
  std::string url;
  std::optional<std::string> bearer_token;                   // "Authorization: Bearer …"
  std::vector<std::pair<std::string, std::string>> headers;  // further named headers
  std::optional<std::string> json_body;                      // sent as application/json
};

struct Response {
  int status = 0;
  // The body decoded as UTF-8, each invalid sequence replaced by U+FFFD;
  // empty when reading it failed or ran out of time.
  std::string body;
};

class Client {
 public:
  virtual ~Client() = default;
  // Fails with the client's error text: "builder error", "error sending request"
  // or "error following redirect", with " for url (…)" when the URL was readable.
  [[nodiscard]] virtual std::expected<Response, std::string> send(const Request& request) = 0;
};

// Builds one client per request; tests hand their own roots through it.
class Connector {
 public:
  virtual ~Connector() = default;
  // Fails with the client's error text ("builder error").
  [[nodiscard]] virtual std::expected<std::unique_ptr<Client>, std::string> build(
      const ClientSettings& settings) = 0;
};

}  // namespace https
