/*
 * Answers two URI schemes on a WebKit context. The app scheme serves embedded files through
 * serve_asset. The invoke scheme turns POST requests into wire calls and returns the JSON answer
 * from answer_wire_call. Each registration owns a separately allocated Handlers record, which
 * WebKit frees through the release callback. Both handlers build their replies with finish, and
 * any exception becomes an error finish through fail, so nothing propagates into WebKit.
 */
#include "platform/shell/gtk/scheme_handlers.hpp"

#include "platform/shell/bridge/wire_call.hpp"
#include "platform/shell/context.hpp"
#include "platform/shell/gtk/gobject_ptr.hpp"
#include "platform/shell/gtk/gtk_transport.hpp"

#include <libsoup/soup.h>
#include <string>
#include <string_view>

namespace shell::gtk {
namespace {

// Per-registration data holds the app by reference, so the app must outlive the context, plus a
// copied window label.
struct Handlers {
  App& app;
  std::string window_label;
};

void finish(WebKitURISchemeRequest* request, int status, const std::string& content_type,
            std::string body, bool cors) {
  // The body moves to the heap so that the GBytes can point into it without copying. The free
  // callback deletes the string when the last reference goes, which happens after the stream that
  // still holds the bytes is released.
  auto* copy = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      copy->data(), copy->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, copy);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The length is read before our reference is dropped, and then it fills both the response and
  // the headers.
  gsize length = g_bytes_get_size(bytes);
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(length)));
  webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  // The page reads only the header map: without one it sees no header at all,
  // so the type and the length are written into it too.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_set_content_type(headers, content_type.c_str(), nullptr);
  soup_message_headers_set_content_length(headers, static_cast<goffset>(length));
  // Only invoke answers carry this header. It names the app origin, so only the app's own pages
  // may read the reply.
  if (cors)
    soup_message_headers_append(headers, "Access-Control-Allow-Origin",
                                std::string(app_origin).c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void fail(WebKitURISchemeRequest* request, const char* text) {
  // Every failure uses the same error domain with code 0, and only the text differs.
  GError* error = g_error_new_literal(g_quark_from_static_string("lumerand-shell"), 0, text);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void on_asset(WebKitURISchemeRequest* request, gpointer data) {
  auto* handlers = static_cast<Handlers*>(data);
  try {
    const char* path = webkit_uri_scheme_request_get_path(request);
    // A request without a path is served as "/".
    AssetResponse asset = serve_asset(handlers->app.context().assets, path ? path : "/");
    // Asset replies get no CORS header because the page loads them from its own origin.
    finish(request, asset.status, asset.content_type, std::move(asset.body), false);
  } catch (...) {
    fail(request, "asset request failed");
  }
}

std::string read_body(WebKitURISchemeRequest* request) {
  std::string body;
  // A request with no body stream yields an empty body.
  GObjectPtr<GInputStream> stream(webkit_uri_scheme_request_get_http_body(request));
  if (!stream)
    return body;
  // The stream is read in 16 KiB chunks until it returns 0 at the end. A -1 read error also ends
  // the loop and keeps whatever was read.
  char chunk[16 * 1024];
  for (;;) {
    gssize n = g_input_stream_read(stream.get(), chunk, sizeof chunk, nullptr, nullptr);
    if (n <= 0)
      break;
    body.append(chunk, static_cast<std::size_t>(n));
  }
  return body;
}

std::string_view header(SoupMessageHeaders* headers, const char* name) {
  // A missing header map or a missing header gives an empty view. Any other view points into
  // libsoup's storage and is valid only while the headers live.
  const char* value = headers ? soup_message_headers_get_one(headers, name) : nullptr;
  return value ? std::string_view(value) : std::string_view();
}

// WebKit passes the request on even when CORS will hide our answer, so the
// key and the origin are checked here, not left to the page.
void on_ipc(WebKitURISchemeRequest* request, gpointer data) {
  auto* handlers = static_cast<Handlers*>(data);
  try {
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    // Non-POST requests get 405 and still carry the CORS header, so the page can read the
    // rejection.
    if (!method || std::string_view(method) != "POST") {
      finish(request, 405, "text/plain", "Method Not Allowed", true);
      return;
    }
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    // Exactly one leading slash is removed, so "/greet" becomes "greet". The name stays encoded
    // for the wire layer to decode.
    std::string_view command = path ? path : "";
    if (command.starts_with('/'))
      command.remove_prefix(1);

    wire::WireCall call;
    call.encoded_command = command;
    call.key = header(headers, "X-Invoke-Key");
    call.content_type = header(headers, "Content-Type");
    call.body = read_body(request);
    // Only our own pages count as local; a call without an Origin is not one of them.
    std::string_view origin = header(headers, "Origin");
    // A call from the app origin keeps the default origin. Any other call is marked non-local with
    // its Origin text, or "null" when the header is absent.
    if (origin != app_origin)
      call.origin = Origin{false, std::string(origin.empty() ? "null" : origin)};
    call.window_label = handlers->window_label;
    // The wire layer supplies both the HTTP status and the JSON body.
    wire::WireAnswer answer = wire::answer_wire_call(handlers->app, std::move(call));
    finish(request, answer.status, "application/json", std::move(answer.json), true);
  } catch (...) {
    fail(request, "invoke request failed");
  }
}

}  // namespace

void register_schemes(WebKitWebContext* context, App& app, const char* window_label) {
  // Each registration gets its own record because each one frees its user data through release on
  // its own.
  auto* handlers = new Handlers{app, window_label};
  auto release = [](gpointer p) { delete static_cast<Handlers*>(p); };
  webkit_web_context_register_uri_scheme(context, std::string(app_scheme).c_str(), on_asset,
                                         handlers, release);
  auto* ipc_handlers = new Handlers{app, window_label};
  webkit_web_context_register_uri_scheme(context, std::string(ipc_scheme).c_str(), on_ipc,
                                         ipc_handlers, release);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Both schemes are treated as secure, but only the invoke scheme is CORS-enabled, which lets the
  // page fetch it across schemes.
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(app_scheme).c_str());
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(ipc_scheme).c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                              std::string(ipc_scheme).c_str());
}

}  // namespace shell::gtk
