// The builder and the application it makes.
#include "platform/shell/app.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/shell/app_state.hpp"

namespace shell {
namespace {

// Fills 16 bytes from getrandom and returns them as 32 lower-case hex digits. The loop tolerates
// short reads and retries on EINTR; any other error ends it.
[[nodiscard]] std::expected<std::string, std::string> new_invoke_key() {
  std::array<unsigned char, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return std::unexpected(std::string("Clé d'appel: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // High nibble, then low: the byte 0xa3 gives digits[10] = 'a' and digits[3] = '3'.
    key.push_back(digits[b >> 4]);
    key.push_back(digits[b & 15]);
  }
  return key;
}

}  // namespace

Builder::Builder() = default;

Builder& Builder::invoke_handler(InvokeHandler handler) {
  handler_ = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}

// The key is made first, so a failure there leaves the builder as it was. After that the builder's
// members are moved into the state and reset to empty. The asset table is set up before
// transport.init(), and an init failure discards the app.
std::expected<App, std::string> Builder::build(AppContext context, Transport& transport) {
  auto key = new_invoke_key();
  if (!key)
    return std::unexpected(key.error());
  App app;
  app.state_ = std::make_shared<App::State>();
  app.state_->context = std::move(context);
  app.state_->managed = std::move(state_);
  app.state_->handler = std::move(handler_);
  app.state_->setup = std::move(setup_);
  app.state_->key = std::move(*key);
  app.state_->transport = &transport;
  state_ = ManagedState();
  handler_ = nullptr;
  setup_ = nullptr;
  app.state_->context.assets.setup();
  auto ready = transport.init();
  if (!ready)
    return std::unexpected(ready.error());
  return app;
}

const AppContext& App::context() const {
  return state_->context;
}

const std::string& App::invoke_key() const {
  return state_->key;
}

// Every byte is compared whatever the first difference, so the timing does not show where the key
// differs; only a length mismatch returns early.
bool App::accepts_key(std::string_view key) const {
  const std::string& expected = state_->key;
  if (key.size() != expected.size())
    return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i)
    difference |= static_cast<unsigned char>(key[i] ^ expected[i]);
  return difference == 0;
}

std::expected<void, std::string> App::run_setup_hook() {
  if (state_->setup_done)
    return {};
  // Marked before the hook runs, so it runs at most once even when it fails or throws; later calls
  // succeed at once.
  state_->setup_done = true;
  if (!state_->setup)
    return {};
  // Exceptions become error text, so they do not leave the transport's run().
  try {
    return state_->setup(*this);
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("setup hook failed"));
  }
}

int App::run() {
  return state_->transport->run(*this);
}

}  // namespace shell
