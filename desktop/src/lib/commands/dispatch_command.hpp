// The program's invoke handler: the thirteen commands the page calls.
#pragma once

#include "platform/shell/invoke.hpp"

namespace commands {

// Runs the command named by invoke.command (byte-for-byte match) and answers
// it through invoke.respond; Held and Services come from invoke.state.
// Returns false, without answering, for any other name.
bool dispatch_command(shell::Invoke& invoke);

}  // namespace commands
