// The bridge's request parser on any bytes: a parsed request frames exactly
// its own bytes (its prefixes are incomplete, the bytes after it are not
// part of it), its body has its Content-Length, and refusals use the
// statuses the bridge can send.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz_check.hpp"
#include "platform/shell/bridge/http_request.hpp"

namespace {

using namespace shell::bridge;

// Small limits so that the fuzzer reaches them.
constexpr Limits limits{512, 4096};

bool same_request(const HttpRequest& a, const HttpRequest& b) {
  return a.method == b.method && a.target == b.target && a.minor_version == b.minor_version &&
         a.headers == b.headers && a.body == b.body && a.keep_alive == b.keep_alive;
}

bool has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

void check_parsed(std::string_view buffer, const Parsed& parsed) {
  const HttpRequest& request = parsed.request;
  fuzz::check(parsed.consumed <= buffer.size(), "a request takes more bytes than it has");
  fuzz::check(!request.method.empty() && !has_line_break(request.method), "bad method");
  fuzz::check(!request.target.empty() && !has_line_break(request.target), "bad target");
  fuzz::check(request.target.find(' ') == std::string::npos, "a target holds a space");
  for (const auto& [name, value] : request.headers) {
    fuzz::check(!name.empty() && !has_line_break(name), "bad header name", name);
    fuzz::check(!has_line_break(value), "a header value holds a line break", value);
  }
  const auto length = request.header("Content-Length");
  fuzz::check(request.body.size() == (length ? std::stoull(std::string(*length)) : 0),
              "the body is not Content-Length bytes");
  fuzz::check(request.body.size() <= limits.max_body, "a body over the limit");
  fuzz::check(!request.header("Transfer-Encoding"), "a chunked request was taken");
  fuzz::check(
      buffer.substr(parsed.consumed - request.body.size(), request.body.size()) == request.body,
      "the body is not the bytes at the end of the request");

  // The request alone parses the same; any shorter prefix is incomplete.
  const ParseResult alone = parse_request(buffer.substr(0, parsed.consumed), limits);
  const auto* again = std::get_if<Parsed>(&alone);
  fuzz::check(again && again->consumed == parsed.consumed && same_request(again->request, request),
              "the request's own bytes parse differently");
  for (std::size_t cut : {parsed.consumed - 1, parsed.consumed / 2}) {
    if (cut >= parsed.consumed || cut == 0)
      continue;
    fuzz::check(std::holds_alternative<Incomplete>(parse_request(buffer.substr(0, cut), limits)),
                "a prefix of a request is not incomplete");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view buffer = fuzz::as_text(data, size);
  // Pipelined requests, one after another, as a connection reads them.
  for (int round = 0; round < 8 && !buffer.empty(); ++round) {
    const ParseResult result = parse_request(buffer, limits);
    if (std::holds_alternative<Incomplete>(result))
      return 0;
    if (const auto* bad = std::get_if<Malformed>(&result)) {
      constexpr int statuses[] = {400, 413, 431, 501, 505};
      fuzz::check(
          std::find(std::begin(statuses), std::end(statuses), bad->status) != std::end(statuses),
          "an unknown refusal status");
      fuzz::check(!bad->reason.empty() && !has_line_break(bad->reason), "a bad refusal reason");
      return 0;
    }
    const auto& parsed = std::get<Parsed>(result);
    check_parsed(buffer, parsed);
    fuzz::check(parsed.consumed > 0, "a request of no bytes");
    buffer.remove_prefix(parsed.consumed);
  }
  return 0;
}
