// The loopback transport: the page and the invoke bridge over HTTP on 127.0.0.1, for tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <expected>
#include <string>

#include "platform/shell/app.hpp"
#include "platform/shell/bridge/http_request.hpp"

namespace shell::bridge {

struct HttpAnswer {
  int status = 200;
  std::string content_type;
  std::string body;
  bool operator==(const HttpAnswer&) const = default;
};

// What the bridge answers to one request; `port` makes its own origin.
[[nodiscard]] HttpAnswer answer_request(App& app, const HttpRequest& request, std::uint16_t port);

// The page-side API script served at /__shell/api.js: the transport hook for
// this port and key, then the shell's own script.
[[nodiscard]] std::string bridge_api_script(const App& app, std::uint16_t port);

class BridgeTransport final : public Transport {
 public:
  // Port 0 takes any free port. The ready line goes to `ready`.
  explicit BridgeTransport(std::uint16_t port, std::FILE* ready = stdout);
  ~BridgeTransport() override;
  BridgeTransport(const BridgeTransport&) = delete;
  BridgeTransport& operator=(const BridgeTransport&) = delete;

  // Listens on 127.0.0.1; fails with the socket's error text.
  [[nodiscard]] std::expected<void, std::string> init() override;
  // Prints "bridge http://127.0.0.1:PORT/ key=KEY", then answers requests one
  // at a time until SIGTERM or SIGINT; returns 0 then.
  int run(App& app) override;

  std::uint16_t port() const { return port_; }

 private:
  std::uint16_t port_;
  std::FILE* ready_;
  int listener_ = -1;
};

}  // namespace shell::bridge
