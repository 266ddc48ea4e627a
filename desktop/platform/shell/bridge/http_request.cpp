/*
 * Turns the bytes a connection has buffered so far into one HttpRequest, or reports that more
 * bytes are needed or that the head breaks the framing rules. parse_request first scans lines up
 * to the blank line that ends the head, checking the head-size cap as it goes. It then splits the
 * request line, collects headers in arrival order, and only after that works out the body length
 * and keep-alive. The `consumed` count of a Parsed result tells how many bytes this request took,
 * so any bytes after it belong to a later request.
 */
#include "platform/shell/bridge/http_request.hpp"

#include <algorithm>
#include <cstdint>

namespace shell::bridge {
namespace {

// ASCII-only folding: bytes outside A–Z, including non-ASCII ones, come back unchanged.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The token characters of HTTP: digits, letters and the fifteen symbols listed below.
bool is_token_char(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
    return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_token_char);
}

// Strips space and tab only; CR and LF are left in place.
std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether a comma-separated header value lists the token.
bool lists_token(std::string_view value, std::string_view token) {
  // Each comma-separated element is trimmed and compared without case, so "keep-alive, Close"
  // lists "close"; an empty element between two commas simply fails to match.
  while (!value.empty()) {
    auto comma = value.find(',');
    if (equals_ignoring_case(trim_ows(value.substr(0, comma)), token))
      return true;
    if (comma == std::string_view::npos)
      break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

Malformed bad(std::string reason) {
  return Malformed{400, std::move(reason)};
}

}  // namespace

// The sizes are compared first, so std::equal never reads past the end of b.
bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return lower(x) == lower(y); });
}

// Scans in arrival order, so when a name repeats, the first value wins.
std::optional<std::string_view> HttpRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (equals_ignoring_case(key, name))
      return value;
  return std::nullopt;
}

ParseResult parse_request(std::string_view buffer, const Limits& limits) {
  // Empty lines before a request line are skipped, as RFC 9112 allows.
  std::size_t start = 0;
  while (start < buffer.size() && (buffer[start] == '\r' || buffer[start] == '\n')) ++start;

  // Lines end with LF; a CR before it is dropped.
  std::vector<std::string_view> lines;
  // Scanning starts after any skipped empty lines, and the cap below is measured from `start`, so
  // those lines never count against max_head.
  std::size_t pos = start;
  bool head_complete = false;
  while (pos < buffer.size()) {
    auto lf = buffer.find('\n', pos);
    if (lf == std::string_view::npos)
      break;
    // Checked as each LF is found: a head whose blank line is not reached within max_head bytes is
    // refused with 431, even if later bytes would end it.
    if (lf - start >= limits.max_head)
      return Malformed{431, "Request Header Fields Too Large"};
    std::string_view line = buffer.substr(pos, lf - pos);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    // A CR that ends no line would pass into a header value (RFC 9112 2.2).
    if (line.find('\r') != std::string_view::npos)
      return bad("bare CR in the request head");
    pos = lf + 1;
    if (line.empty()) {
      head_complete = true;
      break;
    }
    lines.push_back(line);
  }
  // With no blank line yet, a buffer already at the cap can never hold a valid head, so it is
  // refused now instead of waiting for more bytes.
  if (!head_complete) {
    if (buffer.size() - start >= limits.max_head)
      return Malformed{431, "Request Header Fields Too Large"};
    return Incomplete{};
  }

  HttpRequest request;
  {
    // At least one line exists here: the skip above leaves the first byte neither CR nor LF, so
    // the first line is non-empty and cannot be the blank one.
    std::string_view line = lines.at(0);
    auto sp1 = line.find(' ');
    // Exactly two spaces are allowed: "GET / HTTP/1.1" splits into method, target and version,
    // while a missing space or a third one is refused.
    auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
      return bad("malformed request line");
    request.method = std::string(line.substr(0, sp1));
    request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    std::string_view version = line.substr(sp2 + 1);
    if (!is_token(request.method) || request.target.empty())
      return bad("malformed request line");
    // The version must be exactly "HTTP/d.d": "HTTP/1.1" passes, while "HTTP/1.10" fails on
    // length.
    if (version.size() != 8 || !version.starts_with("HTTP/") || version[6] != '.' ||
        version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9')
      return bad("malformed request line");
    // A well-formed version with a major other than 1, such as "HTTP/2.0", gets 505 instead of
    // 400.
    if (version[5] != '1')
      return Malformed{505, "HTTP Version Not Supported"};
    request.minor_version = version[7] - '0';
  }

  for (std::size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // A continuation line starting with space or tab is refused rather than joined to the previous
    // header.
    if (line.front() == ' ' || line.front() == '\t')
      return bad("folded header line");
    auto colon = line.find(':');
    if (colon == std::string_view::npos || !is_token(line.substr(0, colon)))
      return bad("malformed header line");
    request.headers.emplace_back(std::string(line.substr(0, colon)),
                                 std::string(trim_ows(line.substr(colon + 1))));
  }

  // Any Transfer-Encoding, whatever its value, is refused before Content-Length is read, so the
  // two can never disagree about where the body ends.
  if (request.header("Transfer-Encoding"))
    return Malformed{501, "Transfer-Encoding not supported"};

  std::optional<std::uint64_t> length;
  // Every Content-Length header is checked: repeats with the same value are accepted, and
  // differing values are refused.
  for (const auto& [key, value] : request.headers) {
    if (!equals_ignoring_case(key, "Content-Length"))
      continue;
    if (value.empty() ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return bad("invalid Content-Length");
    // Past 20 digits the value can't fit; it is certainly over the cap.
    if (value.size() > 19)
      return Malformed{413, "Payload Too Large"};
    // At most 19 digits means the value is below 10^19, which fits in uint64, so stoull cannot
    // throw here.
    std::uint64_t n = std::stoull(value);
    if (length && *length != n)
      return bad("conflicting Content-Length");
    length = n;
  }
  // The cap is applied only after all copies agree, so a conflicting value gets 400 even when one
  // of them is too large.
  if (length && *length > limits.max_body)
    return Malformed{413, "Payload Too Large"};

  // An explicit close always wins. HTTP/1.0 stays open only when keep-alive is listed, and 1.1
  // keeps its default of true. With no Connection header, 1.1 keeps the connection open and 1.0
  // closes it.
  if (auto connection = request.header("Connection")) {
    if (lists_token(*connection, "close"))
      request.keep_alive = false;
    else if (request.minor_version == 0)
      request.keep_alive = lists_token(*connection, "keep-alive");
  } else {
    request.keep_alive = request.minor_version >= 1;
  }

  std::size_t body_length = length.value_or(0);
  // The head has parsed, but the body has not fully arrived; Incomplete is returned, so none of
  // the parsing work is kept.
  if (buffer.size() - pos < body_length)
    return Incomplete{};
  request.body = std::string(buffer.substr(pos, body_length));
  // consumed covers leading empty lines, the head and the body: "GET / HTTP/1.1\r\n\r\n" gives 18.
  return Parsed{std::move(request), pos + body_length};
}

}  // namespace shell::bridge
