// What the loopback bridge answers: embedded files, its page-side API script, invoke calls.
#include "platform/shell/bridge/bridge_transport.hpp"

#include "platform/shell/bridge/wire_call.hpp"

#include <string_view>

namespace shell::bridge {
namespace {

constexpr std::string_view text_type = "text/plain; charset=utf-8";

// The path part of a request target, also for the absolute form.
std::string_view target_path(std::string_view target) {
  if (target.starts_with("http://")) {
    auto slash = target.find('/', 7);
    target = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
  }
  return target;
}

HttpAnswer invoke_answer(App& app, const HttpRequest& request, std::string_view command,
                         std::uint16_t port) {
  wire::WireCall call;
  call.encoded_command = command;
  call.key = request.header("X-Invoke-Key").value_or("");
  call.content_type = request.header("Content-Type").value_or("");
  call.body = request.body;
  auto origin = request.header("Origin");
  if (origin && *origin != "http://127.0.0.1:" + std::to_string(port))
    call.origin = Origin{false, std::string(*origin)};
  // Calls without the header are treated as coming from the "main" window.
  call.window_label = std::string(request.header("X-Window-Label").value_or("main"));
  wire::WireAnswer answer = wire::answer_wire_call(app, std::move(call));
  return HttpAnswer{answer.status, "application/json; charset=utf-8", std::move(answer.json)};
}

}  // namespace

std::string bridge_api_script(const App& app, std::uint16_t port) {
  return wire::page_api_with_hook(app, "http://127.0.0.1:" + std::to_string(port) + "/ipc/");
}

// GET and HEAD are handled alike here; append_response drops the body for HEAD later.
HttpAnswer answer_request(App& app, const HttpRequest& request, std::uint16_t port) {
  std::string_view target = target_path(request.target);
  std::string_view path = target.substr(0, target.find_first_of("?#"));
  bool get = request.method == "GET" || request.method == "HEAD";

  if (get && path == "/__shell/api.js")
    return HttpAnswer{200, "text/javascript", bridge_api_script(app, port)};
  if (get) {
    // The full target, query included, is passed on; asset_key cuts the query itself.
    AssetResponse asset = serve_asset(app.context().assets, target);
    return HttpAnswer{asset.status, std::move(asset.content_type), std::move(asset.body)};
  }
  // "/ipc/greet" hands on "greet" still encoded, as encoded_command expects.
  if (request.method == "POST" && path.starts_with("/ipc/"))
    return invoke_answer(app, request, path.substr(5), port);
  // POST to any other path is 404; every other method is 405.
  if (request.method == "POST")
    return HttpAnswer{404, std::string(text_type), "Not Found"};
  return HttpAnswer{405, std::string(text_type), "Method Not Allowed"};
}

}  // namespace shell::bridge
