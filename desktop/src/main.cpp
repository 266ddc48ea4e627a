// The application's entry: the window, the user's keyring and the HTTPS client.
#include "lib/commands/run.hpp"
#include "lib/context/site_origin.hpp"
#include "platform/clock.hpp"
#include "platform/https/curl_connector.hpp"
#include "platform/secrets/libsecret_store.hpp"
#include "platform/shell/gtk/gtk_transport.hpp"

namespace {

int program_entry() {
  shell::gtk::GtkTransport transport;
  secrets::LibsecretStore secrets(context::app_identifier);
  https::CurlConnector connector;
  platform::SystemClock clock;
  return commands::run(transport, secrets, connector, clock);
}

}  // namespace

int main() {
  return program_entry();
}
