/*
 * Parses URL text into a Url with a state machine over code points, resolving relative input
 * against an optional base, and writes a Url back as text. parse_url decodes the text lossily,
 * trims leading and trailing controls and spaces, and drops tabs and newlines. It then feeds one
 * code point per step, plus a final eof value, to a switch over State. States pass control by
 * setting state and often stepping p back so the same code point is read again in the new state.
 * The buffer carries text until a delimiter ends a scheme, authority, host, port or path segment;
 * hosts go to parse_host.
 */
#include "platform/https/url.hpp"

#include <cstddef>
#include <utility>

#include "platform/https/url_host.hpp"
#include "platform/https/url_text.hpp"
#include "platform/text/utf8.hpp"

namespace https {
namespace {

using namespace url_text;

bool is_special(std::string_view scheme) {
  return scheme == "ftp" || scheme == "file" || scheme == "http" || scheme == "https" ||
         scheme == "ws" || scheme == "wss";
}

bool is_drive_letter(std::u32string_view s, bool normalized) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || (!normalized && s[1] == '|'));
}

bool is_drive_letter(std::string_view s, bool normalized) {
  return is_drive_letter(code_points(s), normalized);
}

// True for "c:" alone or for "c:" followed by a slash, backslash, '?' or '#'; "c:x" is no
// drive-letter start.
bool starts_with_drive_letter(std::u32string_view s) {
  return s.size() >= 2 && is_drive_letter(s.substr(0, 2), false) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

bool ieq(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool single_dot(std::string_view s) {
  return s == "." || ieq(s, "%2e");
}
// Either dot may be written as "%2e" in any case, so ".%2E" counts as "..".
bool double_dot(std::string_view s) {
  return s == ".." || ieq(s, ".%2e") || ieq(s, "%2e.") || ieq(s, "%2e%2e");
}

void copy_authority(Url& url, const Url& base) {
  url.username = base.username;
  url.password = base.password;
  url.host = base.host;
  url.port = base.port;
}

void shorten_path(Url& url) {
  if (url.scheme == "file" && url.path.size() == 1 && is_drive_letter(url.path[0], true))
    return;
  if (!url.path.empty())
    url.path.pop_back();
}

enum class State {
  scheme_start,
  scheme,
  no_scheme,
  special_relative_or_authority,
  path_or_authority,
  relative,
  relative_slash,
  special_authority_slashes,
  special_authority_ignore_slashes,
  authority,
  host,
  port,
  file,
  file_slash,
  file_host,
  path_start,
  path,
  opaque_path,
  query,
  fragment,
};

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws")
    return 80;
  if (scheme == "https" || scheme == "wss")
    return 443;
  if (scheme == "ftp")
    return 21;
  return std::nullopt;
}

std::optional<std::uint16_t> effective_port(const Url& url) {
  return url.port ? url.port : default_port(url.scheme);
}

std::optional<Url> parse_url(std::string_view text, const Url* base) {
  std::u32string all = code_points(text::decode_utf8_lossy(text));
  std::size_t first = 0, last = all.size();
  while (first < last && all[first] <= 0x20) ++first;
  while (last > first && all[last - 1] <= 0x20) --last;
  std::u32string in;
  for (std::size_t i = first; i < last; ++i)
    if (all[i] != '\t' && all[i] != '\n' && all[i] != '\r')
      in.push_back(all[i]);

  Url url;
  State state = State::scheme_start;
  std::u32string buffer;
  // inside_brackets keeps a ':' in an IPv6 literal from opening the port; password_token_seen
  // marks that the userinfo's first ':' has been passed.
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;
  const auto special = [&] { return is_special(url.scheme); };
  const auto at = [&](std::size_t i) { return i < in.size() ? in[i] : eof; };
  const auto remaining_starts_with = [&](std::size_t p, char32_t c) { return at(p + 1) == c; };
  // "?" and "#" open the query and the fragment from several states.
  const auto opens_query_or_fragment = [&](char32_t c) {
    // Both set an empty string, so a bare "?" or "#" still gives a present, empty query or
    // fragment that serialization writes out.
    if (c == '?') {
      url.query = "";
      state = State::query;
      return true;
    }
    if (c == '#') {
      url.fragment = "";
      state = State::fragment;
      return true;
    }
    return false;
  };

  // `p` is signed so that "decrease the pointer" can step before the start.
  for (std::ptrdiff_t p = 0; p <= static_cast<std::ptrdiff_t>(in.size()); ++p) {
    // The loop runs once more with p equal to in.size() so every state sees eof and closes its
    // buffer; each --p cancels the loop's increment and replays the code point.
    const auto up = static_cast<std::size_t>(p);
    const char32_t c = at(up);
    switch (state) {
      case State::scheme_start:
        if (is_alpha(c)) {
          buffer.push_back(lower(c));
          state = State::scheme;
        } else {
          state = State::no_scheme;
          --p;
        }
        break;

      case State::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer.push_back(lower(c));
        } else if (c == ':') {
          url.scheme = to_utf8(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = State::file;
          } else if (special() && base && base->scheme == url.scheme) {
            state = State::special_relative_or_authority;
          } else if (special()) {
            state = State::special_authority_slashes;
          } else if (remaining_starts_with(up, '/')) {
            state = State::path_or_authority;
            ++p;
          } else {
            url.opaque = true;
            state = State::opaque_path;
          }
        } else {
          // With no valid scheme, p = -1 restarts the scan at the first code point after the
          // loop's increment, now as a relative reference.
          buffer.clear();
          state = State::no_scheme;
          p = -1;
        }
        break;

      case State::no_scheme:
        if (!base || (base->opaque && c != '#'))
          return std::nullopt;
        // "#f" against an opaque base such as "mailto:x" copies the base up to its query and takes
        // only the new fragment.
        if (base->opaque && c == '#') {
          url.scheme = base->scheme;
          url.opaque = true;
          url.opaque_path = base->opaque_path;
          url.query = base->query;
          url.fragment = "";
          state = State::fragment;
        } else if (base->scheme != "file") {
          state = State::relative;
          --p;
        } else {
          state = State::file;
          --p;
        }
        break;

      case State::special_relative_or_authority:
        if (c == '/' && remaining_starts_with(up, '/')) {
          state = State::special_authority_ignore_slashes;
          ++p;
        } else {
          state = State::relative;
          --p;
        }
        break;

      case State::path_or_authority:
        if (c == '/') {
          state = State::authority;
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::relative:
        url.scheme = base->scheme;
        if (c == '/' || (special() && c == '\\')) {
          state = State::relative_slash;
          break;
        }
        copy_authority(url, *base);
        url.path = base->path;
        url.query = base->query;
        if (!opens_query_or_fragment(c) && c != eof) {
          url.query.reset();
          shorten_path(url);
          state = State::path;
          --p;
        }
        break;

      case State::relative_slash:
        // For special schemes a second slash or backslash opens a new authority; otherwise the
        // base authority is kept and the path starts fresh.
        if (special() && (c == '/' || c == '\\')) {
          state = State::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = State::authority;
        } else {
          copy_authority(url, *base);
          state = State::path;
          --p;
        }
        break;

      case State::special_authority_slashes:
        // When "//" is missing the code point is replayed, so "http:h" still reaches the authority
        // with host h.
        state = State::special_authority_ignore_slashes;
        if (c == '/' && remaining_starts_with(up, '/'))
          ++p;
        else
          --p;
        break;

      case State::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = State::authority;
          --p;
        }
        break;

      case State::authority:
        // A later '@' puts "%40" before the new buffer, so the earlier '@' stays inside the
        // credentials, encoded.
        if (c == '@') {
          if (at_sign_seen)
            buffer.insert(0, U"%40");
          at_sign_seen = true;
          for (char32_t b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            percent_encode(password_token_seen ? url.password : url.username, b,
                           EncodeSet::userinfo);
          }
          buffer.clear();
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (at_sign_seen && buffer.empty())
            return std::nullopt;
          p -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = State::host;
        } else {
          buffer.push_back(c);
        }
        break;

      case State::host:
        if (c == ':' && !inside_brackets) {
          if (buffer.empty())
            return std::nullopt;
          url.host = parse_host(buffer, special());
          if (!url.host)
            return std::nullopt;
          buffer.clear();
          state = State::port;
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          --p;
          if (special() && buffer.empty())
            return std::nullopt;
          url.host = parse_host(buffer, special());
          if (!url.host)
            return std::nullopt;
          buffer.clear();
          state = State::path_start;
        } else {
          if (c == '[')
            inside_brackets = true;
          if (c == ']')
            inside_brackets = false;
          buffer.push_back(c);
        }
        break;

      case State::port:
        if (is_digit(c)) {
          buffer.push_back(c);
        } else if (c == eof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
          if (!buffer.empty()) {
            std::uint32_t port = 0;
            for (char32_t d : buffer) {
              port = port * 10 + (d - '0');
              if (port > 65535)
                return std::nullopt;
            }
            url.port = static_cast<std::uint16_t>(port);
            if (url.port == default_port(url.scheme))
              url.port.reset();
            buffer.clear();
          }
          state = State::path_start;
          --p;
        } else {
          return std::nullopt;
        }
        break;

      case State::file:
        url.scheme = "file";
        url.host = "";
        if (c == '/' || c == '\\') {
          state = State::file_slash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (!opens_query_or_fragment(c) && c != eof) {
            url.query.reset();
            if (!starts_with_drive_letter(std::u32string_view(in).substr(up)))
              shorten_path(url);
            else
              url.path.clear();
            state = State::path;
            --p;
          }
        } else {
          state = State::path;
          --p;
        }
        break;

      case State::file_slash:
        if (c == '/' || c == '\\') {
          state = State::file_host;
        } else {
          if (base && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_drive_letter(std::u32string_view(in).substr(up)) &&
                !base->path.empty() && is_drive_letter(base->path[0], true))
              url.path.push_back(base->path[0]);
          }
          state = State::path;
          --p;
        }
        break;

      case State::file_host:
        if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --p;
          if (is_drive_letter(buffer, false)) {
            state = State::path;  // the buffer goes on as the first path segment
          } else if (buffer.empty()) {
            url.host = "";
            state = State::path_start;
          } else {
            url.host = parse_host(buffer, true);
            if (!url.host)
              return std::nullopt;
            if (url.host == "localhost")
              url.host = "";
            buffer.clear();
            state = State::path_start;
          }
        } else {
          buffer.push_back(c);
        }
        break;

      case State::path_start:
        if (special()) {
          state = State::path;
          if (c != '/' && c != '\\')
            --p;
        } else if (!opens_query_or_fragment(c) && c != eof) {
          state = State::path;
          if (c != '/')
            --p;
        }
        break;

      case State::path:
        if (c == eof || c == '/' || (special() && c == '\\') || c == '?' || c == '#') {
          const std::string segment = to_utf8(buffer);
          const bool slash = c == '/' || (special() && c == '\\');
          // ".." not followed by a slash also adds an empty segment, so "/a/b/.." gives "/a/"; "."
          // adds one only in that case, as "/a/." does.
          if (double_dot(segment)) {
            shorten_path(url);
            if (!slash)
              url.path.emplace_back();
          } else if (single_dot(segment) && !slash) {
            url.path.emplace_back();
          } else if (!single_dot(segment)) {
            std::string kept = segment;
            // A first file segment such as "C|" is written as "C:".
            if (url.scheme == "file" && url.path.empty() && is_drive_letter(kept, false))
              kept[1] = ':';
            url.path.push_back(std::move(kept));
          }
          buffer.clear();
          opens_query_or_fragment(c);
        } else {
          // The segment is kept encoded; what encoding yields is ASCII.
          std::string encoded;
          percent_encode(encoded, c, EncodeSet::path);
          for (char e : encoded) buffer.push_back(static_cast<unsigned char>(e));
        }
        break;

      case State::opaque_path:
        if (!opens_query_or_fragment(c) && c != eof) {
          percent_encode(url.opaque_path, c, EncodeSet::c0_control);
        }
        break;

      case State::query:
        // Query text is gathered raw and encoded in one call at '#' or eof, with the special_query
        // set for special schemes.
        if (c == '#' || c == eof) {
          percent_encode(*url.query, to_utf8(buffer),
                         special() ? EncodeSet::special_query : EncodeSet::query);
          buffer.clear();
          if (c == '#') {
            url.fragment = "";
            state = State::fragment;
          }
        } else {
          buffer.push_back(c);
        }
        break;

      case State::fragment:
        if (c != eof)
          percent_encode(*url.fragment, c, EncodeSet::fragment);
        break;
    }
  }
  return url;
}

std::string serialize_url(const Url& url, bool with_fragment) {
  std::string out = url.scheme + ":";
  if (url.host) {
    out += "//";
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty())
        out += ":" + url.password;
      out += "@";
    }
    out += *url.host;
    if (url.port)
      out += ":" + std::to_string(*url.port);
  }
  if (url.opaque) {
    out += url.opaque_path;
  } else {
    // Without a host, an empty first segment would print "//" and read back as an authority; "/."
    // prevents that, e.g. path "", "x" gives "foo:/.//x".
    if (!url.host && url.path.size() > 1 && url.path[0].empty())
      out += "/.";
    for (const auto& segment : url.path) out += "/" + segment;
  }
  if (url.query)
    out += "?" + *url.query;
  if (with_fragment && url.fragment)
    out += "#" + *url.fragment;
  return out;
}

}  // namespace https
