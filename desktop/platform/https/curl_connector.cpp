#include "platform/https/curl_connector.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/https/builtin_roots.hpp"
#include "platform/https/proxy.hpp"
#include "platform/https/url.hpp"
#include "platform/text/utf8.hpp"

namespace https {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int max_redirects = 10;

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, ListDeleter>;

std::string for_url(std::string kind, const Url& url) {
  return kind + " for url (" + serialize_url(url) + ")";
}

// What HTTP accepts in a field value: visible bytes, space, tab and obs-text.
bool valid_header_value(std::string_view value) {
  for (char ch : value) {
    const auto b = static_cast<unsigned char>(ch);
    if ((b < 0x20 && b != '\t') || b == 0x7F)
      return false;
  }
  return true;
}

bool valid_header_name(std::string_view name) {
  if (name.empty())
    return false;
  for (char c : name) {
    const bool token = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
    if (!token)
      return false;
  }
  return true;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool same_origin(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.host == b.host && effective_port(a) == effective_port(b);
}

bool followed_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What goes in the host header: the URL's host and, unless it is the
// scheme's default, its port (IPv6 literals stay in their brackets).
std::string authority(const Url& url) {
  return *url.host + (url.port ? ":" + std::to_string(*url.port) : "");
}

// One exchange with one URL, as the callbacks see it.
struct Hop {
  CURL* easy = nullptr;
  Clock::time_point head_deadline;
  std::chrono::milliseconds body_timeout;
  long status = 0;
  std::string status_line;  // the first line of the head being read
  std::optional<std::string> location;
  bool head_done = false;   // a final (non-1xx) head has been read
  bool redirected = false;  // the head was a redirect to follow; transfer cut short
  const Url* url = nullptr;
  std::optional<Url> target;  // where the redirect leads
  Clock::time_point body_start;
  std::string body;
  bool body_failed = false;
};

bool append_lines(HeaderList& list, const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown)
      return false;
    (void)list.release();
    list.reset(grown);
  }
  return true;
}

std::string_view trim_line(std::string_view line) {
  while (!line.empty() &&
         (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' || line.back() == '\t'))
    line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

// libcurl reads the code of a status line only when it begins with "HTTP/"
// in capitals; another spelling of that name it takes for "200" over HTTP/1.0,
// whatever code follows. Such a line is read here with libcurl's own grammar
// (version, one separator, the code) so its code is not lost. False when it
// holds no status.
bool read_cased_status_line(std::string_view line, long& status, long& version) {
  while (line.starts_with(' ')) line.remove_prefix(1);
  if (line.starts_with("HTTP/") || !lower_ascii(line.substr(0, 5)).starts_with("http/"))
    return true;
  line.remove_prefix(5);
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (line.size() < 4 || !digit(line[0]) || line[1] != '.' || !digit(line[2]))
    return false;
  version = line[0] != '1'   ? CURL_HTTP_VERSION_NONE
            : line[2] == '0' ? CURL_HTTP_VERSION_1_0
            : line[2] == '1' ? CURL_HTTP_VERSION_1_1
                             : CURL_HTTP_VERSION_NONE;
  line.remove_prefix(4);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  status = 0;
  std::size_t n = 0;
  for (; n < 3 && n < line.size() && digit(line[n]); ++n) status = status * 10 + (line[n] - '0');
  return n > 0;
}

// The end of a head: an interim one is skipped, a final one decides between
// reading the body and following a redirect. False fails the exchange.
bool end_of_head(Hop& hop) {
  // The status line as libcurl read it, however the server spelt it.
  long status = 0;
  long version = CURL_HTTP_VERSION_NONE;
  if (curl_easy_getinfo(hop.easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
      curl_easy_getinfo(hop.easy, CURLINFO_HTTP_VERSION, &version) != CURLE_OK)
    return false;
  if (!read_cased_status_line(hop.status_line, status, version))
    return false;
  hop.status_line.clear();
  // The connection speaks HTTP/1.1: a head of another version is no answer on it.
  if (version != CURL_HTTP_VERSION_1_0 && version != CURL_HTTP_VERSION_1_1)
    return false;
  if (status < 100 || status > 999)
    return false;
  if (status < 200 && status != 101) {
    hop.location.reset();
    return true;
  }
  hop.status = status;
  if (followed_status(hop.status) && hop.location) {
    if (auto target = parse_url(*hop.location, hop.url)) {
      hop.target = std::move(*target);
      hop.redirected = true;
      return false;  // stops the transfer: the redirect's body is of no use
    }
  }
  hop.head_done = true;
  hop.body_start = Clock::now();
  return true;
}

extern "C" std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  const std::size_t length = size * count;
  if (hop.head_done)
    return length;  // trailers of a chunked body
  try {
    // The status line comes here too; it holds no "location:" and is read at
    // the end of the head from libcurl.
    const std::string_view line(data, length);
    if (trim_line(line).empty())
      return end_of_head(hop) ? length : 0;
    if (hop.status_line.empty())
      hop.status_line = line;
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && lower_ascii(line.substr(0, colon)) == "location")
      hop.location = std::string(trim_line(line.substr(colon + 1)));
    return length;
  } catch (...) {
    return 0;
  }
}

extern "C" std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& hop = *static_cast<Hop*>(user);
  try {
    hop.body.append(data, size * count);
    return size * count;
  } catch (...) {
    hop.body_failed = true;
    return 0;
  }
}

// Each phase has its own limit; curl calls this often enough (a few times a
// second) even when nothing arrives.
extern "C" int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& hop = *static_cast<const Hop*>(user);
  const auto now = Clock::now();
  if (!hop.head_done)
    return now > hop.head_deadline ? 1 : 0;
  return now - hop.body_start > hop.body_timeout ? 1 : 0;
}

class CurlClient final : public Client {
 public:
  CurlClient(Easy easy, ClientSettings settings, std::shared_ptr<const std::string> roots,
             ProxyEnvironment proxies)
      : easy_(std::move(easy)),
        settings_(std::move(settings)),
        roots_(std::move(roots)),
        proxies_(std::move(proxies)) {}

  std::expected<Response, std::string> send(const Request& request) override {
    auto url = parse_url(request.url);
    if (!url)
      return std::unexpected("builder error");
    if (!url->host)
      return std::unexpected(for_url("builder error", *url));
    if (request.bearer_token && !valid_header_value(*request.bearer_token))
      return std::unexpected("builder error");
    for (const auto& [name, value] : request.headers)
      if (!valid_header_name(name) || !valid_header_value(value))
        return std::unexpected("builder error");
    if (url->scheme != "http" && url->scheme != "https")
      return std::unexpected(for_url("builder error", *url));

    const Url origin = *url;
    bool post = request.method == "POST";
    std::optional<std::string> body = post ? request.json_body : std::nullopt;
    bool credentials = true;
    const auto head_deadline = Clock::now() + settings_.head_timeout;
    for (int redirects = 0;; ++redirects) {
      credentials = credentials && same_origin(*url, origin);
      Hop hop;
      hop.easy = easy_.get();
      hop.head_deadline = head_deadline;
      hop.body_timeout = settings_.body_timeout;
      hop.url = &*url;
      HeaderList headers;
      HeaderList proxy_headers;
      if (!prepare(hop, *url, request, post, body, credentials, headers, proxy_headers))
        return std::unexpected("builder error");
      const CURLcode code = curl_easy_perform(easy_.get());
      if (hop.redirected) {
        const int status = static_cast<int>(hop.status);
        const Url& next = *hop.target;
        if (redirects == max_redirects || (next.scheme != "http" && next.scheme != "https"))
          return std::unexpected(for_url("error following redirect", *url));
        // A 301, 302 or 303 answer to a POST is fetched with GET, without the body.
        if (post && status != 307 && status != 308) {
          post = false;
          body.reset();
        }
        url = next;
        continue;
      }
      if (!hop.head_done)
        return std::unexpected(for_url("error sending request", *url));
      Response response;
      response.status = static_cast<int>(hop.status);
      // A body that broke off or ran out of time counts as empty.
      if (code == CURLE_OK && !hop.body_failed)
        response.body = text::decode_utf8_lossy(hop.body);
      return response;
    }
  }

 private:
  // Sets every option of one exchange afresh. Only false when curl refuses one.
  bool prepare(Hop& hop, const Url& url, const Request& request, bool post,
               const std::optional<std::string>& body, bool credentials, HeaderList& headers,
               HeaderList& proxy_headers) {
    CURL* e = easy_.get();
    curl_easy_reset(e);
    const std::string wire = serialize_url(url, false);
    // curl writes "Host" itself, and rewrites a "host" given in its place;
    // only once its own is cleared ("Host:" first) does ours go out as written.
    std::vector<std::string> lines{"Host:", "host: " + authority(url), "accept: */*",
                                   "user-agent: " + settings_.user_agent};
    if (credentials && request.bearer_token)
      lines.push_back("authorization: Bearer " + *request.bearer_token);
    // The named headers carry the site token: they stay with the first origin too.
    if (credentials)
      for (const auto& [name, value] : request.headers)
        lines.push_back(lower_ascii(name) + (value.empty() ? ";" : ": " + value));
    // Without a body of ours, curl would still call a POST a form.
    lines.push_back(body ? "content-type: application/json" : "content-type:");
    if (post)
      lines.push_back("content-length: " + std::to_string(body ? body->size() : 0));
    lines.push_back("expect:");  // no 100-continue round trip
    // What a proxy gets of its own: the host of a tunnel's CONNECT, and never
    // the "Proxy-Connection" curl would add there and to a plain request.
    std::vector<std::string> proxy_lines{"proxy-connection:"};
    if (url.scheme == "https")
      proxy_lines.insert(proxy_lines.begin(),
                         "host: " + *url.host + ":" + std::to_string(*effective_port(url)));
    if (!append_lines(headers, lines) || !append_lines(proxy_headers, proxy_lines))
      return false;

    curl_blob roots{const_cast<char*>(roots_->data()), roots_->size(), CURL_BLOB_NOCOPY};
    const std::string& proxy = proxy_for(proxies_, url.scheme);
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(hop.head_deadline - Clock::now());
    bool ok = true;
    const auto set = [&](CURLoption option, auto value) {
      ok = ok && curl_easy_setopt(e, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, wire.c_str());
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_PATH_AS_IS, 1L);
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_HTTP_CONTENT_DECODING, 0L);
    set(CURLOPT_HTTPHEADER, headers.get());
    set(CURLOPT_HEADEROPT, static_cast<long>(CURLHEADER_SEPARATE));
    set(CURLOPT_PROXYHEADER, proxy_headers.get());
    set(CURLOPT_HEADERFUNCTION, on_header);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&hop));
    set(CURLOPT_WRITEFUNCTION, on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&hop));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, on_progress);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&hop));
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max<long long>(1, remaining.count())));
    if (post) {
      set(CURLOPT_POST, 1L);
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
      set(CURLOPT_POSTFIELDS, body ? body->data() : "");
    } else {
      set(CURLOPT_HTTPGET, 1L);
    }
    set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2) |
                                static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_3));
    set(CURLOPT_SSL_CIPHER_LIST,
        "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
        "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
        "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305");
    set(CURLOPT_TLS13_CIPHERS,
        "TLS_AES_256_GCM_SHA384:TLS_AES_128_GCM_SHA256:TLS_CHACHA20_POLY1305_SHA256");
    set(CURLOPT_SSL_EC_CURVES, "X25519:P-256:P-384");
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    // The blob alone still lets curl read the system directory; clearing the
    // path keeps the built-in set the only one.
    set(CURLOPT_CAINFO_BLOB, &roots);
    set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    set(CURLOPT_PROXY_CAINFO_BLOB, &roots);
    set(CURLOPT_PROXY_CAPATH, static_cast<const char*>(nullptr));
    // Both set, even when empty, so that curl reads nothing from the environment itself.
    set(CURLOPT_PROXY, proxy.c_str());
    set(CURLOPT_NOPROXY, proxies_.no_proxy.c_str());
    set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    return ok;
  }

  Easy easy_;
  ClientSettings settings_;
  std::shared_ptr<const std::string> roots_;
  ProxyEnvironment proxies_;
};

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlConnector::CurlConnector()
    : roots_pem_(std::make_shared<const std::string>(builtin_roots_pem())) {}

CurlConnector::CurlConnector(std::string roots_pem)
    : roots_pem_(std::make_shared<const std::string>(std::move(roots_pem))) {}

std::expected<std::unique_ptr<Client>, std::string> CurlConnector::build(
    const ClientSettings& settings) {
  if (!valid_header_value(settings.user_agent))
    return std::unexpected("builder error");
  init_curl_once();
  Easy easy(curl_easy_init());
  if (!easy)
    return std::unexpected("builder error");
  try {
    return std::make_unique<CurlClient>(std::move(easy), settings, roots_pem_,
                                        read_proxy_environment(process_env));
  } catch (...) {
    return std::unexpected("builder error");
  }
}

}  // namespace https
