// site_request, reason phrases and the UTC stamp.
#include "lib/commands/site_client.hpp"

#include <chrono>
#include <cstddef>
#include <ctime>
#include <utility>

#include "lib/commands/portfolio.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

namespace commands {
namespace {

// Limits the reply excerpt in an HTTP error message to 180 scalar values.
constexpr std::size_t excerpt_chars = 180;

struct Reason {
  int status;
  std::string_view phrase;
};

// reason_phrase scans this linearly for an exact status match.
constexpr Reason reasons[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {102, "Processing"},
    {103, "Early Hints"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {207, "Multi-Status"},
    {208, "Already Reported"},
    {226, "IM Used"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// The longest prefix holding at most `count` scalar values of a UTF-8 text.
std::string_view first_chars(std::string_view text, std::size_t count) {
  // Only lead bytes are counted, and the cut is made before the next lead byte once count is
  // reached, so a character's continuation bytes stay with it: "héllo" with count 2 gives "hé".
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
      continue;
    if (seen == count)
      return text.substr(0, i);
    ++seen;
  }
  return text;
}

}  // namespace

https::ClientSettings site_client_settings() {
  return https::ClientSettings{
      .user_agent = site_user_agent,
      .head_timeout = std::chrono::seconds(30),
      .body_timeout = std::chrono::seconds(30),
  };
}

std::expected<json::Value, std::string> site_request(std::string_view method,
                                                     const workspace::SyncState& sync,
                                                     std::string_view path,
                                                     std::optional<json::Value> body,
                                                     https::Connector& connector,
                                                     const https::ClientSettings& settings) {
  // A token that is empty after trimming fails before any client is built or request sent.
  const std::string_view token = trim_unicode(sync.token);
  if (token.empty())
    return std::unexpected("Token desktop manquant. Collez-le dans Sync.");

  // White space left before the removed slashes stays part of the URL.
  std::string_view base = trim_unicode(sync.base_url);
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  // A base made only of slashes, such as "///", ends up empty and fails here.
  if (base.empty())
    return std::unexpected("URL du site manquante.");

  // A new client is built for each request from the given settings.
  auto client = connector.build(settings);
  if (!client)
    return std::unexpected("HTTP: " + client.error());

  https::Request request;
  // Any method other than exactly "POST" is sent as GET.
  request.method = method == "POST" ? "POST" : "GET";
  // The path is appended unchanged, so callers pass it with its leading '/'.
  request.url = std::string(base) + std::string(path);
  request.bearer_token = std::string(token);
  request.headers.emplace_back("x-lumera-desktop-token", std::string(token));
  if (body)
    request.json_body = json::write_compact(*body);

  auto response = (*client)->send(request);
  // The client is released as soon as the exchange is over, before the reply is examined.
  client->reset();
  if (!response)
    return std::unexpected("Réseau: " + response.error());

  // Only a 2xx reply is parsed; any other status becomes an error carrying the status, its phrase
  // and the start of the body, e.g. "Site HTTP 404 Not Found: " followed by at most 180
  // characters.
  if (response->status >= 200 && response->status <= 299) {
    auto value = json::parse(response->body);
    if (!value)
      return std::unexpected("JSON: " + value.error());
    return std::move(*value);
  }
  return std::unexpected("Site HTTP " + std::to_string(response->status) + " " +
                         std::string(reason_phrase(response->status)) + ": " +
                         std::string(first_chars(response->body, excerpt_chars)));
}

std::string_view reason_phrase(int status) {
  for (const auto& reason : reasons)
    if (reason.status == status)
      return reason.phrase;
  return "<unknown status code>";
}

// Converts to UTC with gmtime_r; if that conversion or strftime fails, the stamp is an empty
// string rather than an error.
std::string now_stamp(const platform::Clock& clock) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(clock.now());
  std::tm utc{};
  char text[64];
  if (!gmtime_r(&seconds, &utc) ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc) == 0)
    return {};
  return text;
}

}  // namespace commands
