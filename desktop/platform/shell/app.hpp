// The shell: builder, managed state, the invoke core, and the transports that run it.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/shell/context.hpp"
#include "platform/shell/invoke.hpp"

namespace shell {

// Where a call comes from: the program's own origin, or a remote page's URL.
struct Origin {
  bool local = true;
  std::string url;  // the remote page's origin or URL when !local
};

// One call as a transport received it.
struct InvokeRequest {
  std::string command;
  InvokeBody body;
  std::string key;  // the per-run invoke key the page sent
  Origin origin;
  std::string window_label;
  std::string webview_label;
};

// The answer to a call whose invoke key is missing or wrong (the bridge
// answers it with 403).
inline constexpr std::string_view invalid_invoke_key = "Clé d'appel invalide";

// The shell's own command for fetching channel data; it passes the access
// check unlooked-up. This shell opens no channels, so it finds nothing.
inline constexpr std::string_view channel_fetch_command = "plugin:__LUMERAND_CHANNEL__|fetch";

class App;

// A backend that shows the app: the WebKitGTK window, or the loopback bridge.
class Transport {
 public:
  virtual ~Transport() = default;
  // Called while building; a failure ends start-up ("Lumerand Desktop: " + text, exit 101).
  [[nodiscard]] virtual std::expected<void, std::string> init() = 0;
  // Runs the event loop on the calling thread; returns the process exit code.
  virtual int run(App& app) = 0;
};

using SetupHook = std::function<std::expected<void, std::string>(App&)>;

class App {
 public:
  const AppContext& context() const;
  // The per-run key (32 lower-case hex digits) the page must send with each call.
  const std::string& invoke_key() const;
  // Whether `key` is this run's invoke key (compared in constant time).
  bool accepts_key(std::string_view key) const;
  // The invoke core: key check, access check, built-in groups or the
  // program's handler, else "Command {name} not found". Runs the handler on
  // the calling thread; concurrent calls are answered one at a time.
  [[nodiscard]] InvokeAnswer invoke(InvokeRequest request);
  // Called by the transport once its windows exist.
  [[nodiscard]] std::expected<void, std::string> run_setup_hook();
  // Hands the main thread to the transport; returns the exit code.
  int run();

 private:
  friend class Builder;
  struct State;
  std::shared_ptr<State> state_;
};

class Builder {
 public:
  Builder();
  template <class T, class... Args>
  Builder& manage(Args&&... args) {
    state_.emplace<T>(std::forward<Args>(args)...);
    return *this;
  }
  Builder& invoke_handler(InvokeHandler handler);
  Builder& setup(SetupHook hook);
  // Creates the per-run key, then calls transport.init(); its failure is the
  // error. The builder is left empty.
  [[nodiscard]] std::expected<App, std::string> build(AppContext context, Transport& transport);

 private:
  ManagedState state_;
  InvokeHandler handler_;
  SetupHook setup_;
};

}  // namespace shell
