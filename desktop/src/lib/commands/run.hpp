// The start-up of the process: workspace, shell, context, event loop.
#pragma once

#include "platform/clock.hpp"
#include "platform/https/client.hpp"
#include "platform/secrets/secret_store.hpp"
#include "platform/shell/app.hpp"

namespace commands {

// Loads the workspace, builds the shell around dispatch_command and the
// application context, and hands the calling thread to the transport.
// Returns the exit code: the transport's (0 once the window is closed), or
// 101 after a report on standard error when the context thread can't be
// created or fails, or the shell can't be built ("Lumerand Desktop: " + error).
[[nodiscard]] int run(shell::Transport& transport, secrets::SecretStore& secrets,
                      https::Connector& https, const platform::Clock& clock);

}  // namespace commands
