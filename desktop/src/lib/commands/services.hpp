// What the commands need from outside the workspace, chosen by the entry points.
#pragma once

#include "platform/clock.hpp"
#include "platform/secrets/secret_store.hpp"

namespace https {
class Connector;
}

namespace commands {

// Registered as managed state beside Held.
struct Services {
  secrets::SecretStore& secrets;
  const platform::Clock& clock;
  https::Connector& https;
};

}  // namespace commands
