// The HTTPS client over libcurl (no curl type shows here).
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "platform/https/client.hpp"

namespace https {

class CurlConnector final : public Connector {
 public:
  // Trusts the root authorities built into the program.
  CurlConnector();
  // Trusts only the PEM certificates given (tests hand their own CA here).
  explicit CurlConnector(std::string roots_pem);

  // Reads the proxy variables of the environment at this moment. Fails with
  // "builder error" when curl can't be set up or the user agent is no header value.
  [[nodiscard]] std::expected<std::unique_ptr<Client>, std::string> build(
      const ClientSettings& settings) override;

 private:
  // Shared with the clients, which may outlive this connector.
  std::shared_ptr<const std::string> roots_pem_;
};

}  // namespace https
