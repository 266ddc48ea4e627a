// The real window with the real context, whose page fetches the paths given as
// a JSON array in argv[1] and calls one built-in command. Prints one JSON line
// on standard output, {"assets": [{path, status, length, headers}], "invoke"},
// then closes the window.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "lib/context/build_app_context.hpp"
#include "platform/shell/app.hpp"
#include "platform/shell/gtk/gtk_transport.hpp"

namespace {

// Runs as the body of an async function, so top-level await works and `paths` is the string
// argument passed in by on_load_changed. A failing invoke becomes text so the asset list still
// prints, but a fetch that throws rejects the whole call, and on_result then prints an error line
// instead.
constexpr const char* probe_body = R"js(
const out = [];
for (const path of JSON.parse(paths)) {
  const response = await fetch(path);
  const body = await response.arrayBuffer();
  out.push({path, status: response.status, length: body.byteLength,
            headers: [...response.headers]});
}
let invoke;
try {
  invoke = await window.__LUMERAND__.core.invoke("plugin:app|name");
} catch (error) {
  invoke = "refused: " + error;
}
return JSON.stringify({assets: out, invoke});
)js";

// Shared by the setup callback and both handlers through raw pointers; it lives in main until run
// returns.
struct Probe {
  std::string paths;
  GtkWidget* window = nullptr;
  // Keeps a second WEBKIT_LOAD_FINISHED, such as after a reload, from starting the probe again.
  bool started = false;
};

// Prints exactly one line on either path and flushes it before destroying the window.
void on_result(GObject* view, GAsyncResult* result, gpointer data) noexcept {
  auto* probe = static_cast<Probe*>(data);
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) {
    char* text = jsc_value_to_string(value);
    std::printf("%s\n", text);
    g_free(text);
    g_object_unref(value);
  } else {
    std::printf("{\"error\": \"%s\"}\n", error ? error->message : "no value");
    g_clear_error(&error);
  }
  std::fflush(stdout);
  gtk_widget_destroy(probe->window);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
  auto* probe = static_cast<Probe*>(data);
  if (event != WEBKIT_LOAD_FINISHED || probe->started)
    return;
  probe->started = true;
  // Each key becomes a parameter of the same name in the JavaScript body, which is how `paths`
  // reaches probe_body.
  GVariantDict arguments;
  g_variant_dict_init(&arguments, nullptr);
  g_variant_dict_insert(&arguments, "paths", "s", probe->paths.c_str());
  webkit_web_view_call_async_javascript_function(view, probe_body, -1,
                                                 g_variant_dict_end(&arguments), nullptr, nullptr,
                                                 nullptr, on_result, probe);
}

// Picks the first toplevel whose direct child is a web view and stores that toplevel in *window,
// leaving *window unchanged when none matches.
WebKitWebView* find_view(GtkWidget** window) {
  GList* toplevels = gtk_window_list_toplevels();
  WebKitWebView* view = nullptr;
  for (GList* item = toplevels; item && !view; item = item->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(item->data));
    if (child && WEBKIT_IS_WEB_VIEW(child)) {
      view = WEBKIT_WEB_VIEW(child);
      *window = GTK_WIDGET(item->data);
    }
  }
  // Frees only the list; the windows themselves are not owned by it.
  g_list_free(toplevels);
  return view;
}

}  // namespace

// Exit code 2 means bad usage, 1 a failed context or app build, otherwise whatever run returns.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fetch_probe PATHS_JSON\n");
    return 2;
  }
  Probe probe{argv[1]};
  auto context = context::build_app_context(context::embedded_asset_table());
  if (!context) {
    std::fprintf(stderr, "%s\n", context.error().c_str());
    return 1;
  }
  shell::gtk::GtkTransport transport;
  shell::Builder builder;
  // The shell's window must already exist here, or the build fails with "no web view".
  builder.setup([&probe](shell::App&) -> std::expected<void, std::string> {
    WebKitWebView* view = find_view(&probe.window);
    if (!view)
      return std::unexpected(std::string("no web view"));
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), &probe);
    return {};
  });
  auto app = builder.build(std::move(*context), transport);
  if (!app) {
    std::fprintf(stderr, "%s\n", app.error().c_str());
    return 1;
  }
  return app->run();
}
