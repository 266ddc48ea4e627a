// The window transport: GTK 3 and a WebKitGTK web view showing the embedded page.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/shell/app.hpp"

namespace shell::gtk {

// The program's own origin: embedded files on a scheme of ours, under a
// reserved name of "localhost".
inline constexpr std::string_view app_scheme = "lumerand";
inline constexpr std::string_view app_origin = "lumerand://lumerand.localhost";
// Invoke calls go to a second scheme, so that WebKit sends their Origin.
inline constexpr std::string_view ipc_scheme = "lumerand-ipc";
inline constexpr std::string_view ipc_base = "lumerand-ipc://localhost/";

class GtkTransport final : public Transport {
 public:
  // Opens the display; fails with "cannot open display: " + its name, or
  // "cannot open display (DISPLAY is not set)".
  [[nodiscard]] std::expected<void, std::string> init() override;
  // Creates the windows of the context, runs the GTK main loop until the
  // window is closed (0), or reports "Failed to setup app: …" (1).
  int run(App& app) override;
};

}  // namespace shell::gtk
