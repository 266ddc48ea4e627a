/*
 * Builds one GTK window holding a WebKitGTK web view for the first configured window marked for
 * creation, then runs the GTK main loop. init opens the display and has to succeed before run is
 * called. run wires the pieces together in order. It registers the app and invoke schemes on a
 * fresh web context. It adds the page API script to a content manager. It applies the window
 * settings and the icon. It creates the view and loads the page URI. It calls the program's setup
 * hook. Only after all of that does gtk_main start. Destroying the window quits the loop, and run
 * then returns 0.
 */
#include "platform/shell/gtk/gtk_transport.hpp"

#include "platform/shell/bridge/wire_call.hpp"
#include "platform/shell/context.hpp"
#include "platform/shell/gtk/gobject_ptr.hpp"
#include "platform/shell/gtk/scheme_handlers.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <cstdio>
#include <cstdlib>

namespace shell::gtk {
namespace {

#ifdef NDEBUG
// Release builds keep developer extras off unless the window settings turn them on.
constexpr bool default_devtools = false;
#else
constexpr bool default_devtools = true;
#endif

void apply_window_settings(GtkWindow* window, const WindowSettings& settings) {
  gtk_window_set_title(window, settings.title.c_str());
  gtk_window_set_default_size(window, static_cast<gint>(settings.width),
                              static_cast<gint>(settings.height));
  GdkGeometry hints{};
  int mask = 0;
  // A minimum size hint is set when either minimum is given, and a missing dimension becomes 0.
  if (settings.min_width || settings.min_height) {
    hints.min_width = static_cast<gint>(settings.min_width.value_or(0));
    hints.min_height = static_cast<gint>(settings.min_height.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (settings.max_width || settings.max_height) {
    // A missing maximum falls back to G_MAXSHORT, so setting only max_width caps the width and
    // leaves the height practically free.
    hints.max_width = static_cast<gint>(settings.max_width.value_or(G_MAXSHORT));
    hints.max_height = static_cast<gint>(settings.max_height.value_or(G_MAXSHORT));
    mask |= GDK_HINT_MAX_SIZE;
  }
  // GTK is given geometry hints only when at least one of the two masks was set.
  if (mask)
    gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
  // Centering wins over an explicit position, and a position is used only when both x and y are
  // present.
  if (settings.center)
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  else if (settings.x && settings.y)
    gtk_window_move(window, static_cast<gint>(*settings.x), static_cast<gint>(*settings.y));
  gtk_window_set_resizable(window, settings.resizable);
  gtk_window_set_deletable(window, settings.closable);
  gtk_window_set_decorated(window, settings.decorations);
  gtk_window_set_focus_on_map(window, settings.focus);
  gtk_window_set_accept_focus(window, settings.focusable);
  gtk_window_set_keep_above(window, settings.always_on_top);
  gtk_window_set_keep_below(window, settings.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(window, settings.skip_taskbar);
  if (settings.visible_on_all_workspaces)
    gtk_window_stick(window);
  if (settings.maximized)
    gtk_window_maximize(window);
  if (settings.fullscreen)
    gtk_window_fullscreen(window);
}

// The pixbuf refers to the context's constant bytes; nothing is copied.
void apply_icon(GtkWindow* window, const Icon& icon) {
  // The bytes must be exactly width × height × 4, as 8-bit RGBA rows with no padding. A 16×16
  // icon, for example, needs 1024 bytes. The product is computed in size_t, and a zero width is
  // rejected.
  if (icon.rgba.size() != std::size_t{icon.width} * icon.height * 4 || icon.width == 0)
    return;
  // The destroy function is null, so the pixbuf never frees the context's bytes. The rowstride is
  // width × 4 to match the tight row layout.
  GObjectPtr<GdkPixbuf> pixbuf(gdk_pixbuf_new_from_data(
      icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr, nullptr));
  // The window keeps its own reference to the icon, so our pointer may drop its reference at scope
  // end.
  gtk_window_set_icon(window, pixbuf.get());
}

GObjectPtr<WebKitSettings> web_settings(const WindowSettings& settings) {
  GObjectPtr<WebKitSettings> web(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(web.get(),
                                              settings.devtools.value_or(default_devtools));
  webkit_settings_set_enable_javascript(web.get(), !settings.javascript_disabled);
  if (settings.user_agent)
    webkit_settings_set_user_agent(web.get(), settings.user_agent->c_str());
  return web;
}

// The key goes only to pages of our own origin, at document start, top frame.
GObjectPtr<WebKitUserContentManager> page_scripts(App& app) {
  GObjectPtr<WebKitUserContentManager> manager(webkit_user_content_manager_new());
  // The view needs a content manager even when the page API is disabled, so an empty one is
  // returned in that case.
  if (!app.context().config.inject_page_api)
    return manager;
  // The injected source is built against ipc_base, so the page's invoke calls go to the second
  // scheme.
  std::string source = wire::page_api_with_hook(app, ipc_base);
  std::string pattern = std::string(app_origin) + "/*";
  const gchar* allow[] = {pattern.c_str(), nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(manager.get(), script);
  // The manager holds its own reference to the script, so ours is released at once.
  webkit_user_script_unref(script);
  return manager;
}

// The shell takes dropped files itself: the web view must not open one in
// place of the page. Nothing of ours links to a file: URI.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  // Returning FALSE leaves every non-navigation decision to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // Only file: URIs are ignored. Returning TRUE tells WebKit that the decision was made here.
  if (!uri || !g_str_has_prefix(uri, "file:"))
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

std::string page_uri(const WindowSettings& settings) {
  std::string_view url = settings.url;
  while (url.starts_with('/')) url.remove_prefix(1);
  return std::string(app_origin) + "/" + std::string(url);
}

}  // namespace

std::expected<void, std::string> GtkTransport::init() {
  // Initialization runs without argv, and a true result means the display opened.
  if (gtk_init_check(nullptr, nullptr))
    return {};
  // On failure the message names the DISPLAY value, or says that it is unset or empty.
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display)
    return std::unexpected(std::string("cannot open display (DISPLAY is not set)"));
  return std::unexpected(std::string("cannot open display: ") + display);
}

int GtkTransport::run(App& app) {
  const AppContext& context = app.context();
  const WindowSettings* main = nullptr;
  // Only the first window with create set is built, and any later ones are ignored.
  for (const auto& window : context.config.windows)
    if (window.create && !main)
      main = &window;
  if (!main) {
    std::fprintf(stderr, "Failed to setup app: no window to create\n");
    return 1;
  }
  // Names the web view's data folders and the window class after the identifier.
  g_set_prgname(context.config.identifier.c_str());

  GObjectPtr<WebKitWebContext> web_context(webkit_web_context_new());
  // The schemes must be registered before the view exists. The main window's label is copied into
  // the handlers and reported with every invoke call.
  register_schemes(web_context.get(), app, main->label.c_str());
  GObjectPtr<WebKitUserContentManager> scripts = page_scripts(app);
  GObjectPtr<WebKitSettings> settings = web_settings(*main);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  apply_window_settings(GTK_WINDOW(window), *main);
  apply_icon(GTK_WINDOW(window), context.default_window_icon);
  // web-context and user-content-manager are construct-only properties, so the view is built with
  // g_object_new rather than webkit_web_view_new.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context.get(),
                                            "user-content-manager", scripts.get(), "settings",
                                            settings.get(), nullptr));
  // The policy handler that blocks file: navigations is attached only when the shell handles
  // dropped files.
  if (main->drag_drop_enabled)
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window ends gtk_main, which lets run return 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page_uri(*main).c_str());
  // A window that is not visible still loads its page.
  if (main->visible)
    gtk_widget_show_all(window);

  // The setup hook runs after the page load has started but before the main loop. If it fails, the
  // window is destroyed and run returns 1 without entering the loop.
  if (auto setup = app.run_setup_hook(); !setup) {
    std::fprintf(stderr, "Failed to setup app: %s\n", setup.error().c_str());
    gtk_widget_destroy(window);
    return 1;
  }
  // This call blocks until the window's destroy signal quits the loop.
  gtk_main();
  return 0;
}

}  // namespace shell::gtk
