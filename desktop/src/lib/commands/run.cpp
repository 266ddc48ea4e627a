/*
 * Starts the process: the workspace is loaded first and moved into the shell builder as Held,
 * beside Services, with dispatch_command as the handler and a setup that does nothing. The
 * generated application context is built on a separate thread with an 8 MiB stack, and the caller
 * waits for it before the shell is built. The worker passes its result or failure back through a
 * ContextJob on the caller's stack. Any failure to create the thread, build the context or build
 * the shell is printed to standard error and gives exit code 101.
 */
#include "lib/commands/run.hpp"

#include "lib/commands/dispatch_command.hpp"
#include "lib/commands/held.hpp"
#include "lib/commands/services.hpp"
#include "lib/context/build_app_context.hpp"
#include "lib/workspace/state_file.hpp"

#include <pthread.h>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace commands {
namespace {

// The main thread's stack is too small for building the context.
constexpr std::size_t context_stack_size = 8 * 1024 * 1024;
constexpr const char* context_thread_name = "gen-app-context";

// Written only by the worker and read only after pthread_join, so the two threads never touch it
// at the same time.
struct ContextJob {
  shell::EmbeddedAssetTable assets;
  std::optional<shell::AppContext> context;
  std::string failure;
};

// C linkage matches what pthread_create expects; every exception is caught here because one
// escaping the thread's entry would end the process.
extern "C" void* build_context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  pthread_setname_np(pthread_self(), context_thread_name);
  try {
    auto built = context::build_app_context(std::move(job->assets));
    if (built)
      job->context = std::move(*built);
    else
      job->failure = built.error();
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown exception";
  }
  return nullptr;
}

// Runs build_app_context on its own thread with an 8 MiB stack and waits for it.
[[nodiscard]] std::expected<shell::AppContext, std::string> make_context_on_thread() {
  // The asset table is moved into the job, and from there into build_app_context on the worker
  // thread.
  ContextJob job{context::embedded_asset_table(), std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_stack_size);
  pthread_t thread;
  // pthread_create returns the error number itself rather than setting errno, hence
  // system_category().message(code).
  int code = pthread_create(&thread, &attributes, build_context_thread, &job);
  // The attributes are only read at creation, so they can be destroyed before the join.
  pthread_attr_destroy(&attributes);
  if (code != 0)
    return std::unexpected(
        "unable to create thread with 8MiB stack: " + std::system_category().message(code) +
        " (os error " + std::to_string(code) + ")");
  // The join keeps job alive on this stack until the worker has finished writing it.
  pthread_join(thread, nullptr);
  if (!job.context)
    return std::unexpected("failed to create the generated context: " + job.failure);
  return std::move(*job.context);
}

}  // namespace

int run(shell::Transport& transport, secrets::SecretStore& secrets, https::Connector& https,
        const platform::Clock& clock) {
  workspace::AppState state = workspace::load_state(secrets);
  shell::Builder builder;
  builder.manage<Held>(std::move(state));
  builder.manage<Services>(secrets, clock, https);
  builder.invoke_handler(dispatch_command);
  builder.setup([](shell::App&) -> std::expected<void, std::string> { return {}; });

  auto context = make_context_on_thread();
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 101;
  }
  auto app = builder.build(std::move(*context), transport);
  if (!app) {
    std::fprintf(stderr, "Lumerand Desktop: %s\n", app.error().c_str());
    return 101;
  }
  // Blocks in the transport's event loop and returns its exit code.
  return app->run();
}

}  // namespace commands
