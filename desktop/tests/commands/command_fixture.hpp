// A fresh data directory, an in-memory secret store, a fixed clock and the
// managed state, with calls that go through dispatch_command as the shell makes them.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "lib/commands/dispatch_command.hpp"
#include "lib/commands/held.hpp"
#include "lib/commands/services.hpp"
#include "lib/workspace/records.hpp"
#include "platform/clock.hpp"
#include "platform/https/client.hpp"
#include "platform/json/reader.hpp"
#include "platform/secrets/memory_secret_store.hpp"
#include "platform/shell/invoke.hpp"
#include "state_file/data_dir_fixture.hpp"

namespace command_test {

using state_test::read_bytes;

inline std::chrono::system_clock::time_point utc(int y, unsigned m, unsigned d, int h = 12,
                                                 int min = 0) {
  using namespace std::chrono;
  return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min};
}

// Site requests fail before anything leaves the process; suites that talk to
// a test server hand their own connector to use_connector().
class NoNetworkConnector final : public https::Connector {
 public:
  std::expected<std::unique_ptr<https::Client>, std::string> build(
      const https::ClientSettings&) override {
    return std::unexpected(std::string("builder error"));
  }
};

// The data directory of DataDirFixture: a fresh APPDATA folder per test.
class CommandFixture : public state_test::DataDirFixture {
 protected:
  CommandFixture() {
    start_with(workspace::AppState{});
    register_services();
  }

  // A new Held holding state, as run() registers it; writes nothing.
  void start_with(workspace::AppState state) {
    held_ = &managed_.emplace<commands::Held>(std::move(state));
  }

  void use_clock(const platform::Clock& clock) {
    clock_ = &clock;
    register_services();
  }
  void use_connector(https::Connector& connector) {
    connector_ = &connector;
    register_services();
  }

  commands::Held& held() { return *held_; }

  // A copy of the workspace in memory, taken under the lock.
  workspace::AppState memory() {
    auto guard = held_->lock();
    if (!guard) {
      ADD_FAILURE() << guard.error();
      return {};
    }
    return **guard;
  }

  // Parses the arguments' JSON text and makes the call; an unknown name gets
  // the shell's not-found text, as the shell would answer it.
  shell::InvokeAnswer call(std::string_view name, std::string_view arguments_json = "{}") {
    auto arguments = json::parse(arguments_json);
    if (!arguments) {
      ADD_FAILURE() << "bad test arguments " << arguments_json << ": " << arguments.error();
      return std::unexpected(arguments.error());
    }
    return call_with_body(name, std::move(arguments).value());
  }

  shell::InvokeAnswer call_with_body(std::string_view name, shell::InvokeBody body) {
    int answers = 0;
    shell::InvokeAnswer answer = std::unexpected(std::string("no answer"));
    shell::Invoke invoke{std::string(name), std::move(body), managed_,
                         [&](shell::InvokeAnswer given) {
                           ++answers;
                           answer = std::move(given);
                         }};
    recognised_ = commands::dispatch_command(invoke);
    EXPECT_EQ(answers, recognised_ ? 1 : 0) << name;
    if (!recognised_)
      return std::unexpected(shell::command_not_found(name));
    return answer;
  }

  // Whether dispatch_command took the last call.
  bool recognised() const { return recognised_; }

  secrets::MemorySecretStore secrets;
  platform::FixedClock clock{utc(2026, 3, 15, 10, 30)};

 private:
  void register_services() {
    managed_.emplace<commands::Services>(commands::Services{secrets, *clock_, *connector_});
  }

  NoNetworkConnector no_network_;
  const platform::Clock* clock_ = &clock;
  https::Connector* connector_ = &no_network_;
  shell::ManagedState managed_;
  commands::Held* held_ = nullptr;
  bool recognised_ = false;
};

}  // namespace command_test
