// Content types: a small signature sniffer, then the requested path's extension.
#include "platform/shell/asset_lookup.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace shell {
namespace {

struct Signature {
  std::size_t offset;
  std::string_view bytes;
  std::string_view type;
};

using namespace std::string_view_literals;

// Binary formats only: text-like content (HTML, scripts, styles) is left to
// the extension so our own files keep their declared types.
constexpr std::array signatures = {
    Signature{0, "\x89PNG\r\n\x1A\n"sv, "image/png"},
    Signature{0, "GIF87a"sv, "image/gif"},
    Signature{0, "GIF89a"sv, "image/gif"},
    Signature{0, "\xFF\xD8\xFF"sv, "image/jpeg"},
    Signature{0, "BM"sv, "image/bmp"},
    Signature{0, "\x00\x00\x01\x00"sv, "image/x-icon"},
    Signature{8, "WEBP"sv, "image/webp"},
    Signature{0, "%PDF-"sv, "application/pdf"},
    Signature{0, "PK\x03\x04"sv, "application/zip"},
    Signature{0, "\x1F\x8B\x08"sv, "application/gzip"},
    Signature{0,
              "\x00"
              "asm"sv,
              "application/wasm"},
    Signature{0, "wOFF"sv, "font/woff"},
    Signature{0, "wOF2"sv, "font/woff2"},
    Signature{0, "OggS\x00"sv, "application/ogg"},
    Signature{0, "ID3"sv, "audio/mpeg"},
    Signature{4, "ftyp"sv, "video/mp4"},
};

std::optional<std::string_view> sniff(std::string_view bytes) {
  for (const Signature& s : signatures) {
    if (bytes.size() < s.offset + s.bytes.size())
      continue;
    if (bytes.substr(s.offset, s.bytes.size()) != s.bytes)
      continue;
    // RIFF container check for WebP.
    if (s.type == "image/webp" && !bytes.starts_with("RIFF"))
      continue;
    return s.type;
  }
  return std::nullopt;
}

struct Extension {
  std::string_view extension;
  std::string_view type;
};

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
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return out;
}

}  // namespace

std::string content_type_for(std::string_view bytes, std::string_view path) {
  if (auto sniffed = sniff(bytes))
    return std::string(*sniffed);
  std::string_view name = path.substr(path.find_last_of("/\\") + 1);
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
