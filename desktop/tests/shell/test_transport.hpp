// A transport that shows nothing: tests call App::invoke themselves.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "platform/shell/app.hpp"

// Counts init and run calls. init fails with init_error when one is set, and run turns the setup
// hook's result into exit code 0 or 1.
struct TestTransport : shell::Transport {
  std::optional<std::string> init_error;
  int init_calls = 0;
  int run_calls = 0;

  std::expected<void, std::string> init() override {
    ++init_calls;
    if (init_error)
      return std::unexpected(*init_error);
    return {};
  }
  int run(shell::App& app) override {
    ++run_calls;
    return app.run_setup_hook() ? 0 : 1;
  }
};
