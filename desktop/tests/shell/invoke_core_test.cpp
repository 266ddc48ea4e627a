// The invoke core: key, access check, built-in groups, the program's handler.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/shell/app.hpp"
#include "shell/test_transport.hpp"

namespace {

using shell::InvokeAnswer;

// Managed once by the builder, so every "count" call raises the same number.
struct Counter {
  int calls = 0;
};

// A grant that matches windows labelled "main".
shell::CommandGrant main_grant() {
  shell::CommandGrant grant;
  grant.windows.push_back(shell::LabelPattern{"main"});
  return grant;
}

// A context with two allowed built-ins, one denied one, one remote-only grant.
shell::AppContext small_context() {
  shell::AppContext context;
  context.config.product_name = "Produit";
  context.config.identifier = "org.example.produit";
  shell::WindowSettings window;
  window.label = "main";
  window.title = "Titre — principal";
  context.config.windows.push_back(window);
  context.package.name = "Produit";
  // These parts render as "2.3.4-rc.1"; the empty last field adds nothing to the version text.
  context.package.version = {2, 3, 4, "rc.1", ""};
  auto& resolved = context.access.resolved;
  resolved.allowed_commands["plugin:app|name"] = {main_grant()};
  resolved.allowed_commands["plugin:app|version"] = {main_grant()};
  resolved.allowed_commands["plugin:app|identifier"] = {main_grant()};
  resolved.allowed_commands["plugin:app|shell_version"] = {main_grant()};
  resolved.allowed_commands["plugin:window|title"] = {main_grant()};
  // Granted, yet answered "not found" in BuiltInsAnswerFromTheContext: a grant passes the access
  // check but does not make a command exist.
  resolved.allowed_commands["plugin:tray|new"] = {main_grant()};
  resolved.allowed_commands["plugin:app|hidden"] = {main_grant()};
  // The same grant is both allowed and denied; BuiltInsFollowTheGrants expects the call to be
  // refused.
  resolved.denied_commands["plugin:app|hidden"] = {main_grant()};
  shell::CommandGrant webview_only;
  webview_only.webviews.push_back(shell::LabelPattern{"side"});
  // Matches only on the webview label "side", whatever the window label is.
  resolved.allowed_commands["plugin:event|emit"] = {webview_only};
  shell::CommandGrant remote;
  remote.windows.push_back(shell::LabelPattern{"main"});
  // The only grant with a non-local origin: listen passes from that exact remote URL and is
  // refused from the local origin.
  remote.origin = {false, "https://partner.example"};
  resolved.allowed_commands["plugin:event|listen"] = {remote};
  return context;
}

class InvokeCore : public testing::Test {
 protected:
  void SetUp() override {
    shell::Builder builder;
    builder.manage<Counter>();
    // Records the calling thread and counts each entry. Returning false means the program has no
    // such command, which the core reports as "Command ... not found".
    builder.invoke_handler([this](shell::Invoke& call) {
      handler_thread = std::this_thread::get_id();
      ++handled;
      if (call.command == "echo") {
        call.respond(std::get<json::Value>(call.body));
        return true;
      }
      if (call.command == "count") {
        auto* counter = call.state.try_get<Counter>();
        call.respond(json::Value(++counter->calls));
        return true;
      }
      if (call.command == "fails") {
        call.respond(std::unexpected(std::string("Nom du bien requis")));
        // Only the first respond counts; the core ignores the second answer.
        call.respond(json::Value("second answer is dropped"));
        return true;
      }
      if (call.command == "throws")
        throw std::runtime_error("boom");
      // Returns true without responding, which the core reports as "gave no answer".
      if (call.command == "silent")
        return true;
      if (call.command == "bytes") {
        call.respond(json::Value(std::get<shell::Bytes>(call.body).data));
        return true;
      }
      return false;
    });
    auto built = builder.build(small_context(), transport);
    ASSERT_TRUE(built.has_value()) << built.error();
    app.emplace(std::move(*built));
  }

  // Builds a call that passes the key check, from window and webview "main". Tests change single
  // fields to reach each refusal.
  shell::InvokeRequest request(std::string command, json::Value args = json::Object{}) {
    shell::InvokeRequest r;
    r.command = std::move(command);
    r.body = std::move(args);
    r.key = app->invoke_key();
    r.window_label = "main";
    r.webview_label = "main";
    return r;
  }

  InvokeAnswer call(std::string command) { return app->invoke(request(std::move(command))); }

  TestTransport transport;
  std::optional<shell::App> app;
  // Atomic because CallsAreAnsweredOneAtATime calls from several threads. Tests that expect 0
  // prove the refusal happened before the handler was reached.
  std::atomic<int> handled = 0;
  std::thread::id handler_thread;
};

std::string refused(const char* name) {
  return std::string("Command ") + name + " not allowed by ACL";
}

TEST_F(InvokeCore, KeyIsCheckedBeforeAnythingElse) {
  ASSERT_EQ(app->invoke_key().size(), 32u);
  EXPECT_EQ(app->invoke_key().find_first_not_of("0123456789abcdef"), std::string::npos);

  // The empty key, a one-character key, the key with a byte added, and the key with its last
  // character changed all get the same refusal. This holds for program commands, built-ins and
  // unknown names alike.
  for (std::string key : {std::string(), std::string("0"), app->invoke_key() + "0",
                          app->invoke_key().substr(0, 31) + "x"}) {
    for (const char* command : {"echo", "plugin:app|name", "plugin:window|close", "unknown"}) {
      auto r = request(command);
      r.key = key;
      EXPECT_EQ(app->invoke(r), std::unexpected(std::string("Clé d'appel invalide")))
          << command << " / " << key;
    }
  }
  EXPECT_EQ(handled, 0);
  EXPECT_TRUE(app->accepts_key(app->invoke_key()));
}

TEST_F(InvokeCore, EachBuildHasItsOwnKey) {
  shell::Builder other;
  TestTransport second;
  auto built = other.build(small_context(), second);
  ASSERT_TRUE(built.has_value());
  EXPECT_NE(built->invoke_key(), app->invoke_key());
}

// The handler runs synchronously, on the thread that called invoke.
TEST_F(InvokeCore, ProgramCommandsReachTheHandlerOnTheCallingThread) {
  EXPECT_EQ(app->invoke(request("echo", json::Object{{"a", 1}})),
            InvokeAnswer(json::Object{{"a", 1}}));
  EXPECT_EQ(handler_thread, std::this_thread::get_id());
  EXPECT_EQ(call("count"), InvokeAnswer(json::Value(1)));
  EXPECT_EQ(call("count"), InvokeAnswer(json::Value(2)));  // one managed value, shared
  EXPECT_EQ(call("fails"), std::unexpected(std::string("Nom du bien requis")));

  auto bytes = request("bytes");
  // A Bytes body reaches the handler as raw data, which is echoed back as a JSON string.
  bytes.body = shell::Bytes{"\x01\x02raw"};
  EXPECT_EQ(app->invoke(bytes), InvokeAnswer(json::Value("\x01\x02raw")));
}

TEST_F(InvokeCore, ProgramCommandFailuresBecomeTexts) {
  EXPECT_EQ(call("unknown"), std::unexpected(std::string("Command unknown not found")));
  EXPECT_EQ(call("throws"), std::unexpected(std::string("Erreur interne: boom")));
  EXPECT_EQ(call("silent"), std::unexpected(std::string("Command silent gave no answer")));
  // The process goes on answering after a throwing handler.
  EXPECT_EQ(call("count"), InvokeAnswer(json::Value(1)));
}

// Program commands pass from any window label. A non-local origin gets the access-check refusal
// even for "unknown", so the origin is checked before the command is looked up. handled ends at 1,
// counting only the first call.
TEST_F(InvokeCore, ProgramCommandsNeedNoWindowButTheLocalOrigin) {
  auto other_window = request("count");
  other_window.window_label = "other";
  other_window.webview_label = "other";
  EXPECT_EQ(app->invoke(other_window), InvokeAnswer(json::Value(1)));

  for (const char* command : {"count", "unknown", "echo"}) {
    auto remote = request(command);
    remote.origin = {false, "https://evil.example"};
    EXPECT_EQ(app->invoke(remote), std::unexpected(refused(command)));
  }
  EXPECT_EQ(handled, 1);
}

TEST_F(InvokeCore, BuiltInsAnswerFromTheContext) {
  EXPECT_EQ(call("plugin:app|name"), InvokeAnswer(json::Value("Produit")));
  EXPECT_EQ(call("plugin:app|version"), InvokeAnswer(json::Value("2.3.4-rc.1")));
  EXPECT_EQ(call("plugin:app|identifier"), InvokeAnswer(json::Value("org.example.produit")));
  EXPECT_EQ(call("plugin:app|shell_version"), InvokeAnswer(json::Value(shell::shell_version)));
  EXPECT_EQ(call("plugin:window|title"), InvokeAnswer(json::Value("Titre — principal")));
  EXPECT_EQ(call("plugin:tray|new"),
            std::unexpected(std::string("Command plugin:tray|new not found")));
  EXPECT_EQ(handled, 0);  // built-ins never reach the program's handler
}

// A case counts as allowed when the answer is anything other than the access-check refusal. Errors
// such as "not found" still count as having passed.
TEST_F(InvokeCore, BuiltInsFollowTheGrants) {
  struct Case {
    const char* command;
    const char* window;
    const char* webview;
    bool local;
    const char* url;
    bool allowed;
  };
  const Case cases[] = {
      {"plugin:app|name", "main", "main", true, "", true},
      {"plugin:app|name", "other", "other", true, "", false},
      {"plugin:app|name", "main", "main", false, "https://evil.example", false},
      {"plugin:app|hidden", "main", "main", true, "", false},  // denied beats allowed
      {"plugin:app|missing", "main", "main", true, "", false},
      {"plugin:app", "main", "main", true, "", false},
      {"plugin:", "main", "main", true, "", false},
      {"plugin:event|emit", "main", "side", true, "", true},  // webview pattern
      {"plugin:event|emit", "main", "main", true, "", false},
      {"plugin:event|listen", "main", "main", false, "https://partner.example", true},
      {"plugin:event|listen", "main", "main", false, "https://other.example", false},
      {"plugin:event|listen", "main", "main", true, "", false},
      {"PLUGIN:APP|NAME", "main", "main", false, "https://evil.example", false},
  };
  for (const Case& c : cases) {
    auto r = request(c.command);
    r.window_label = c.window;
    r.webview_label = c.webview;
    r.origin = {c.local, c.url};
    auto answer = app->invoke(r);
    const bool was_refused = !answer && answer.error() == refused(c.command);
    EXPECT_EQ(!was_refused, c.allowed) << c.command << " " << c.window << " " << c.url;
  }
  EXPECT_EQ(handled, 0);
}

// No grant covers this command, yet a call from another window and a remote origin gets "not
// found" instead of the access-check refusal, so it passes the check.
TEST_F(InvokeCore, ChannelFetchPassesWithoutAGrant) {
  auto r = request(std::string(shell::channel_fetch_command));
  r.window_label = "other";
  r.origin = {false, "https://evil.example"};
  EXPECT_EQ(app->invoke(r),
            std::unexpected(shell::command_not_found(shell::channel_fetch_command)));
}

// Four threads make ten calls each. most keeps the highest number of handlers running at the same
// moment, so a value of 1 shows the calls never overlap.
TEST_F(InvokeCore, CallsAreAnsweredOneAtATime) {
  std::atomic<int> inside = 0;
  std::atomic<int> most = 0;
  shell::Builder builder;
  builder.invoke_handler([&](shell::Invoke& call) {
    int now = ++inside;
    most = std::max(most.load(), now);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // widens any overlap
    --inside;
    call.respond(json::Value(true));
    return true;
  });
  TestTransport second;
  auto serial = builder.build(small_context(), second);
  ASSERT_TRUE(serial.has_value());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 10; ++i) {
        shell::InvokeRequest r;
        r.command = "x";
        // Only the command, body, key and window label are set; the other request fields keep
        // their defaults.
        r.body = json::Value();
        r.key = serial->invoke_key();
        r.window_label = "main";
        EXPECT_EQ(serial->invoke(r), InvokeAnswer(json::Value(true)));
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(most, 1);
}

// build initialises the transport once. The setup hook does not run during build or run; it runs
// only when run_setup_hook is called. With the test transport, run returns 0 after one run call.
TEST(Builder, RunsTheTransportAndTheSetupHookOnce) {
  int setups = 0;
  shell::Builder builder;
  builder.setup([&](shell::App&) -> std::expected<void, std::string> {
    ++setups;
    return {};
  });
  TestTransport transport;
  auto app = builder.build(small_context(), transport);
  ASSERT_TRUE(app.has_value());
  EXPECT_EQ(transport.init_calls, 1);
  EXPECT_EQ(setups, 0);  // nothing runs before the event loop
  EXPECT_EQ(app->run(), 0);
  EXPECT_EQ(transport.run_calls, 1);
  EXPECT_TRUE(app->run_setup_hook().has_value());
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(app->context().config.product_name, "Produit");
}

// A transport init error becomes the build error text unchanged. An exception thrown by the setup
// hook does not stop build; its message comes back from run_setup_hook.
TEST(Builder, ReportsTheTransportAndSetupFailures) {
  shell::Builder builder;
  TestTransport transport;
  transport.init_error = "cannot open display";
  auto app = builder.build(small_context(), transport);
  EXPECT_EQ(app.error(), "cannot open display");

  shell::Builder failing;
  failing.setup([](shell::App&) -> std::expected<void, std::string> {
    throw std::runtime_error("hook threw");
  });
  TestTransport ok;
  auto built = failing.build(small_context(), ok);
  ASSERT_TRUE(built.has_value());
  EXPECT_EQ(built->run_setup_hook(), std::unexpected(std::string("hook threw")));
}

}  // namespace
