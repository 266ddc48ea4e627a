// Content types: what the bytes show, else the requested path's extension.
#include "platform/shell/asset_lookup.hpp"

#include "platform/shell/mime_sniff.hpp"

#include <algorithm>
#include <array>

namespace shell {
namespace {

struct Extension {
  std::string_view extension;
  std::string_view type;
};

// Extensions are stored lower-case, and the lookup lowers the path's extension first. The table is
// used only when sniffing gives plain text or unknown binary.
constexpr std::array extensions = {
    Extension{"html", "text/html"},        Extension{"htm", "text/html"},
    Extension{"css", "text/css"},          Extension{"js", "text/javascript"},
    Extension{"mjs", "text/javascript"},   Extension{"json", "application/json"},
    Extension{"txt", "text/plain"},        Extension{"svg", "image/svg+xml"},
    Extension{"png", "image/png"},         Extension{"jpg", "image/jpeg"},
    Extension{"jpeg", "image/jpeg"},       Extension{"gif", "image/gif"},
    Extension{"webp", "image/webp"},       Extension{"ico", "image/x-icon"},
    Extension{"woff", "font/woff"},        Extension{"woff2", "font/woff2"},
    Extension{"wasm", "application/wasm"}, Extension{"pdf", "application/pdf"},
};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    // ASCII only: 'A' to 'Z' shift by 32, and every other byte, including UTF-8, passes unchanged.
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return out;
}

}  // namespace

std::string content_type_for(std::string_view bytes, std::string_view path) {
  // Plain text says nothing of the kind of text, and an unknown binary nothing at all.
  const std::string_view sniffed = sniff_unknown_type(bytes);
  // Any other sniffed type wins over the file name.
  if (sniffed != "text/plain" && sniffed != "application/octet-stream")
    return std::string(sniffed);
  // With no separator, find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name; both slash kinds count.
  std::string_view name = path.substr(path.find_last_of("/\\") + 1);
  // The last dot picks the extension: "a.min.JS" gives "JS", which is lowered to "js". A name
  // ending in a dot gets an empty extension and no match.
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos)
    return "application/octet-stream";
  const std::string extension = lower(name.substr(dot + 1));
  for (const Extension& e : extensions)
    if (e.extension == extension)
      return std::string(e.type);
  return "application/octet-stream";
}

}  // namespace shell
