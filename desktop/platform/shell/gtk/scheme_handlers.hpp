// Answers of the web view's requests: embedded files and invoke calls.
#pragma once

#include <webkit2/webkit2.h>

#include "platform/shell/app.hpp"

namespace shell::gtk {

// Registers both schemes on the context; `app` must outlive it.
void register_schemes(WebKitWebContext* context, App& app, const char* window_label);

}  // namespace shell::gtk
