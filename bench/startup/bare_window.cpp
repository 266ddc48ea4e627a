// A bare WebKitGTK window showing the embedded page, with a stub bridge in
// place of the application: the floor its start-up is measured against.
#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "lib/context/build_app_context.hpp"
#include "platform/shell/context.hpp"

namespace {

// The page and everything it loads come through this scheme, so on_asset serves them all from the
// embedded table.
constexpr const char* page_scheme = "bare";
constexpr const char* page_uri = "bare://localhost/index.html";
// Must match messageHandlers.bare in stub_api and the ::bare detail of the signal connected in
// main, or the page's calls reach no handler.
constexpr const char* handler_name = "bare";
// The path site_get requests when the page asks for ping_site.
constexpr const char* ping_path = "/api/desktop/immo/ping";

// The same global the page looks for; every call goes to one message handler.
constexpr const char* stub_api = R"js((function () {
  "use strict";
  function invoke(cmd, args) {
    var message = { cmd: String(cmd), args: args === undefined ? {} : args };
    return window.webkit.messageHandlers.bare.postMessage(message).catch(function (error) {
      throw error && typeof error.message === "string" ? error.message : String(error);
    });
  }
  var api = Object.freeze({ core: Object.freeze({ invoke: invoke }) });
  Object.defineProperty(window, "__LUMERAND__", { value: api });
})();
)js";

// Shared by both callbacks through their user data pointer; it lives in main's frame, which lasts
// until gtk_main returns.
struct Stub {
  shell::EmbeddedAssetTable assets;
  std::string view;  // the fixed load_workspace answer, JSON text
  // Parsed with atoi, so text that is not a number gives 0.
  int site_port = 0;
};

// One blocking GET on the main thread, as the application's site request;
// gives the reply's body, or "" when the site cannot be reached.
std::string site_get(int port, const char* path) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    return {};
  // Ten-second limits on sending and receiving keep an unresponsive site from holding the main
  // thread, and with it the window, forever; a timed-out read ends the loop as end of stream does.
  timeval limit{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // Port and address go in network byte order; the address is always the loopback one.
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    // Connection: close asks the server to end the stream after its reply, which is what ends the
    // read loop below.
    std::string request = std::string("GET ") + path +
                          " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\n\r\n";
    // A short write skips reading, leaving reply empty so the function gives "".
    if (write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size())) {
      char chunk[4096];
      ssize_t n;
      while ((n = read(fd, chunk, sizeof chunk)) > 0) reply.append(chunk, static_cast<size_t>(n));
    }
  }
  close(fd);
  // The body is everything after the first blank line: a reply ending in "\r\n\r\n{}" gives "{}",
  // and a reply without a blank line, or no reply at all, gives "".
  std::size_t body = reply.find("\r\n\r\n");
  return body == std::string::npos ? std::string() : reply.substr(body + 4);
}

// The callbacks are noexcept: an exception ends the program here instead of
// unwinding through WebKit's C frames.
void on_asset(WebKitURISchemeRequest* request, gpointer data) noexcept {
  const auto* stub = static_cast<const Stub*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is served as the root.
  shell::AssetResponse asset = shell::serve_asset(stub->assets, path ? path : "/");
  // The body moves to the heap and the GBytes frees it through the callback when its last
  // reference drops, so the stream can outlive this function without copying the bytes.
  auto* body = new std::string(std::move(asset.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(asset.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, asset.content_type.c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  // These drop only this function's own references, after the request has been finished with the
  // response.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Gives the named property as text, or "" when it is absent or not a string; the value and the
// copied string are released either way.
std::string property_text(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  char* text = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  std::string result = text ? text : "";
  g_free(text);
  g_object_unref(value);
  return result;
}

// The reply's value is built from JSON text in the message's own JavaScript context, so the page's
// promise resolves to a parsed object.
void reply_json(WebKitScriptMessageReply* reply, JSCValue* message, const std::string& json) {
  JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), json.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

// Returns TRUE for every message, as each one gets a reply here: only load_workspace and ping_site
// succeed, anything else rejects the page's promise with a not-found message.
gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                 gpointer data) noexcept {
  const auto* stub = static_cast<const Stub*>(data);
  const std::string command = property_text(message, "cmd");
  if (command == "load_workspace") {
    reply_json(reply, message, stub->view);
    return TRUE;
  }
  if (command == "ping_site") {
    std::string body = site_get(stub->site_port, ping_path);
    // An unreachable site still gets a successful answer, an empty object.
    reply_json(reply, message, body.empty() ? "{}" : body);
    return TRUE;
  }
  webkit_script_message_reply_return_error_message(reply,
                                                   ("Command " + command + " not found").c_str());
  return TRUE;
}

// Reads the whole file as bytes; it succeeds when the stream is still good or stopped only at end
// of file, and main also refuses an empty text.
bool read_file(const char* path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

}  // namespace

// bare_startup_window VIEW.json SITE_PORT
int main(int argc, char** argv) {
  // Expects the view file and the site's port, nothing else.
  if (argc != 3) {
    std::fprintf(stderr, "usage: bare_startup_window VIEW.json SITE_PORT\n");
    return 2;
  }
  // Aggregate order is assets, view (filled next) and site port.
  Stub stub{context::embedded_asset_table(), {}, std::atoi(argv[2])};
  if (!read_file(argv[1], stub.view) || stub.view.empty()) {
    std::fprintf(stderr, "bare_startup_window: cannot read %s\n", argv[1]);
    return 1;
  }
  // gtk_init_check returns false instead of exiting when no display can be opened.
  if (!gtk_init_check(nullptr, nullptr)) {
    std::fprintf(stderr, "bare_startup_window: cannot open display\n");
    return 1;
  }

  // A web context of its own, so the bare scheme is registered for this window's view only.
  WebKitWebContext* web_context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(web_context, page_scheme, on_asset, &stub, nullptr);
  WebKitUserContentManager* scripts = webkit_user_content_manager_new();
  // Injected into the top frame at document start, so window.__LUMERAND__ exists before any of the
  // page's own scripts run.
  WebKitUserScript* script =
      webkit_user_script_new(stub_api, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(scripts, script);
  // The content manager now holds the script, so this reference can go.
  webkit_user_script_unref(script);
  g_signal_connect(scripts, "script-message-with-reply-received::bare", G_CALLBACK(on_call), &stub);
  webkit_user_content_manager_register_script_message_handler_with_reply(scripts, handler_name,
                                                                         nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "bare WebKitGTK window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 860);
  // web-context and user-content-manager are given at construction, since a web view takes both
  // only then.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", scripts, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window ends gtk_main, after which the remaining objects are released.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), page_uri);
  gtk_widget_show_all(window);
  gtk_main();
  g_object_unref(scripts);
  g_object_unref(web_context);
  return 0;
}
