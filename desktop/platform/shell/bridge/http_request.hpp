// Reading one HTTP/1.1 request from the bytes a connection has received so far.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace shell::bridge {

struct HttpRequest {
  std::string method;
  std::string target;  // as sent: path and query, still percent-encoded
  int minor_version = 1;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::string body;
  bool keep_alive = true;

  // The first header of that name (ASCII case-insensitive), if any.
  std::optional<std::string_view> header(std::string_view name) const;
};

struct Limits {
  std::size_t max_head = 64 * 1024;              // request line and headers
  std::size_t max_body = std::size_t{64} << 20;  // Content-Length
};

// Not enough bytes yet for a whole request.
struct Incomplete {};

// A request that can't be answered normally; the connection is closed after
// the answer since the rest of its bytes can't be framed.
struct Malformed {
  int status;  // 400, 413, 431, 501, 505
  std::string reason;
};

struct Parsed {
  HttpRequest request;
  std::size_t consumed;  // bytes of the buffer this request took
};

using ParseResult = std::variant<Incomplete, Malformed, Parsed>;

// Parses the request at the start of buffer. Bodies are framed by
// Content-Length only; chunked uploads are refused with 501.
[[nodiscard]] ParseResult parse_request(std::string_view buffer, const Limits& limits);

// ASCII case-insensitive equality, as header names and tokens compare.
[[nodiscard]] bool equals_ignoring_case(std::string_view a, std::string_view b);

}  // namespace shell::bridge
