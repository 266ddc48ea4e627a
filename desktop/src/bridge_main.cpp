// The loopback bridge's entry (tests only): the same start-up with the HTTP transport.
#include "lib/commands/run.hpp"
#include "lib/context/site_origin.hpp"
#include "platform/clock.hpp"
#include "platform/https/curl_connector.hpp"
#include "platform/secrets/libsecret_store.hpp"
#include "platform/secrets/memory_secret_store.hpp"
#include "platform/shell/bridge/bridge_transport.hpp"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

namespace {

// Prints the accepted options and returns exit status 2, used for every bad command line.
int usage() {
  std::fprintf(stderr, "usage: lumerand-bridge [--port N] [--memory-secrets]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Stays 0 unless --port is given.
  std::uint16_t port = 0;
  bool memory_secrets = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--memory-secrets") {
      memory_secrets = true;
    } else if (arg == "--port" && i + 1 < argc) {
      std::string_view value = argv[++i];
      // The whole value must be a decimal number that fits 16 bits: "80x", "" or "70000" all fail.
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
      if (error != std::errc() || end != value.data() + value.size())
        return usage();
    } else {
      return usage();
    }
  }

  shell::bridge::BridgeTransport transport(port);
  std::unique_ptr<secrets::SecretStore> store;
  // --memory-secrets keeps secrets in memory; otherwise the libsecret store is built with the app
  // identifier.
  if (memory_secrets)
    store = std::make_unique<secrets::MemorySecretStore>();
  else
    store = std::make_unique<secrets::LibsecretStore>(context::app_identifier);
  https::CurlConnector connector;
  platform::SystemClock clock;
  // run's return value becomes the process exit status.
  return commands::run(transport, *store, connector, clock);
}
