/*
 * Turns one invoke call, as a transport receives it, into an App::invoke request and an HTTP-style
 * answer, and builds the page script that makes such calls. answer_wire_call decodes the command
 * name, checks the key before looking at the body, and chooses JSON or raw bytes by content type.
 * Each failure maps to a status whose body is the text as a JSON string. page_api_with_hook embeds
 * app.invoke_key(), so every call the hook makes carries it in X-Invoke-Key.
 */
#include "platform/shell/bridge/wire_call.hpp"

#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"
#include "platform/text/percent_decode.hpp"
#include "platform/text/utf8.hpp"

namespace shell::wire {
namespace {

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only the media type counts: "Application/JSON; charset=utf-8" matches, while an empty header or
// "application/ld+json" does not.
bool is_json_type(std::string_view content_type) {
  std::string_view media = content_type.substr(0, content_type.find(';'));
  while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.remove_suffix(1);
  while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) media.remove_prefix(1);
  constexpr std::string_view json = "application/json";
  if (media.size() != json.size())
    return false;
  for (std::size_t i = 0; i < json.size(); ++i)
    if (lower(media[i]) != json[i])
      return false;
  return true;
}

// Failure texts go out as a JSON string, which the hook throws as a plain string rejection.
WireAnswer text_answer(int status, const std::string& text) {
  return WireAnswer{status, json::write_compact(json::Value(text))};
}

}  // namespace

std::string page_api_with_hook(const App& app, std::string_view ipc_base) {
  std::string script = "(function () {\n  var base = ";
  // The base and the key are written as JSON string literals, so any quotes or backslashes in them
  // stay inside the JavaScript literal.
  json::write_string(ipc_base, script);
  script += ";\n  var key = ";
  json::write_string(app.invoke_key(), script);
  script += R"(;
  window.__LUMERAND_IPC__ = function (cmd, args) {
    var raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
    return fetch(base + encodeURIComponent(cmd), {
      method: "POST",
      headers: {
        "Content-Type": raw ? "application/octet-stream" : "application/json",
        "X-Invoke-Key": key
      },
      body: raw ? args : JSON.stringify(args === undefined ? {} : args)
    }).then(function (response) {
      return response.json().then(function (value) {
        if (response.ok) return value;
        throw typeof value === "string" ? value : JSON.stringify(value);
      });
    });
  };
})();
)";
  // The hook comes first, so it is defined before the page-side API that looks it up on each call.
  for (std::string_view part : app.context().page_api_scripts) {
    script += part;
    script += "\n";
  }
  return script;
}

std::string decode_command(std::string_view encoded) {
  return text::decode_utf8_lossy(text::percent_decode(encoded));
}

WireAnswer answer_wire_call(App& app, WireCall call) {
  InvokeRequest request;
  request.command = decode_command(call.encoded_command);
  request.key = std::string(call.key);
  request.origin = std::move(call.origin);
  request.window_label = call.window_label;
  // window_label is copied into request.window_label before it is moved into webview_label, so
  // both fields hold the same label.
  request.webview_label = std::move(call.window_label);

  // The key is checked before the body is parsed, so a wrong key gets 403 whatever the body holds.
  if (!app.accepts_key(call.key))
    return text_answer(403, std::string(invalid_invoke_key));

  if (is_json_type(call.content_type)) {
    auto args = json::parse(call.body);
    if (!args)
      return text_answer(400, args.error());
    request.body = std::move(*args);
  } else {
    // Any other content type, or none at all, hands the body on as raw bytes.
    request.body = Bytes{std::move(call.body)};
  }

  auto answer = app.invoke(std::move(request));
  if (!answer)
    return text_answer(400, answer.error());
  return WireAnswer{200, json::write_compact(*answer)};
}

}  // namespace shell::wire
