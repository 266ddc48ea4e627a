// One invoke call as both transports receive it on the wire, and its HTTP-style answer.
#pragma once

#include <string>
#include <string_view>

#include "platform/shell/app.hpp"

namespace shell::wire {

struct WireCall {
  std::string_view encoded_command;  // still percent-encoded
  std::string_view key;              // empty when the header is missing
  std::string_view content_type;     // empty when the header is missing
  std::string body;
  Origin origin;
  std::string window_label;
};

struct WireAnswer {
  int status = 200;  // 200 result, 400 rejection text, 403 wrong key
  std::string json;  // the result, or the text as a JSON string
  bool operator==(const WireAnswer&) const = default;
};

// Arguments are JSON for an application/json body (a parse failure is a 400
// with the reader's message) and raw bytes otherwise.
[[nodiscard]] WireAnswer answer_wire_call(App& app, WireCall call);

// The transport hook that the shell's page-side API sends through: a POST of
// each call to `ipc_base` + the percent-encoded command name with the key,
// answered with the JSON result, or with the rejection text as a JSON string.
// Followed by the context's page-side API scripts.
[[nodiscard]] std::string page_api_with_hook(const App& app, std::string_view ipc_base);

// Percent-escapes decoded; bytes that are not UTF-8 become U+FFFD.
[[nodiscard]] std::string decode_command(std::string_view encoded);

}  // namespace shell::wire
