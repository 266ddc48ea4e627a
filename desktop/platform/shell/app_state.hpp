// What an App holds; shared by the builder and the invoke core.
#pragma once

#include <mutex>
#include <string>

#include "platform/shell/app.hpp"

namespace shell {

struct App::State {
  AppContext context;
  ManagedState managed;
  InvokeHandler handler;
  SetupHook setup;
  bool setup_done = false;
  std::string key;
  Transport* transport = nullptr;
  std::mutex invoke_mutex;  // one call at a time, in the window as in the bridge
};

}  // namespace shell
