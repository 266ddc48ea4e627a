// Serving any request path from a small table: the key is well formed, the
// answer is always one whole stored file (never a broken stream), chosen by
// the fallback order, typed as HTML when it is a page and otherwise by the
// requested extension.
#include <brotli/encode.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "platform/shell/asset_lookup.hpp"
#include "platform/shell/context.hpp"
#include "platform/text/utf8.hpp"

namespace {

struct FixtureFile {
  std::string_view key;
  std::string_view text;
  bool html;  // its bytes open an HTML document
};

// Covers a page at the root and one under a folder, a stylesheet, a script, non-ASCII keys, and
// /notes.html, whose name ends in .html but whose bytes are not a page.
constexpr std::array files = {
    FixtureFile{"/index.html", "<!doctype html><title>page</title>", true},
    FixtureFile{"/styles.css", "body { color: #d4af37 }", false},
    FixtureFile{"/main.js", "invoke('load_workspace');", false},
    FixtureFile{"/guide/index.html", "<p>guide</p>", true},
    FixtureFile{"/\xC3\xA9t\xC3\xA9.html", "<p>\xC3\xA9t\xC3\xA9</p>", true},
    FixtureFile{"/a\xEF\xBF\xBD", "replacement", false},
    FixtureFile{"/notes.html", "plain words", false},
};
// Listed under a key but not one whole stream: must count as absent.
constexpr std::string_view broken_key = "/broken.html";

// Sizes the buffer by the encoder's worst case plus slack, then trims it to the real compressed
// size; a failure aborts like a broken property.
std::vector<std::uint8_t> compress(std::string_view text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                             text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                             out.data()))
    fuzz::fail("the fixture does not compress");
  out.resize(size);
  return out;
}

// Every stream is pushed before any asset is made, the truncated one last, so stream i belongs to
// files[i] and streams.back() to the broken key.
struct Fixture {
  std::vector<std::vector<std::uint8_t>> streams;
  std::vector<shell::EmbeddedAsset> assets;
  shell::EmbeddedAssetTable table;

  Fixture() {
    for (const FixtureFile& file : files) streams.push_back(compress(file.text));
    // Half of a valid stream, so it cannot decompress into a whole file.
    std::vector<std::uint8_t> truncated = compress("<p>never served</p>");
    truncated.resize(truncated.size() / 2);
    streams.push_back(std::move(truncated));
    for (std::size_t i = 0; i < files.size(); ++i) assets.push_back({files[i].key, streams[i]});
    assets.push_back({broken_key, streams.back()});
    table = shell::EmbeddedAssetTable(assets, {});
  }
};

// Looks up the fixture by exact key; broken_key is not in files, so it is never expected.
std::optional<FixtureFile> stored(std::string_view key) {
  for (const FixtureFile& file : files)
    if (file.key == key)
      return file;
  return std::nullopt;
}

// The shape every asset_key result must have, whatever the input path.
void check_key(const std::string& key) {
  fuzz::check(key.starts_with('/'), "a key starts with /", key);
  fuzz::check(key == "/" || !key.ends_with('/'), "a key has no trailing /", key);
  fuzz::check(key.find("//") == std::string::npos, "a key has no empty part", key);
  fuzz::check(key.find('\\') == std::string::npos, "a key has no backslash", key);
  fuzz::check(text::is_valid_utf8(key), "a key is UTF-8", key);
}

std::string_view extension_type(std::string_view key) {
  const std::string_view name = key.substr(key.rfind('/') + 1);
  if (name.find('.') == std::string_view::npos)
    return "application/octet-stream";
  if (name.ends_with(".html"))
    return "text/html";
  if (name.ends_with(".css"))
    return "text/css";
  if (name.ends_with(".js"))
    return "text/javascript";
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first input and reused for every later one.
  static const Fixture fixture;
  const std::string_view path = fuzz::as_text(data, size);
  const std::string key = shell::asset_key(path);
  check_key(key);

  const shell::AssetResponse response = shell::serve_asset(fixture.table, path);
  // Every path must get 200, since /index.html is always there to fall back on.
  fuzz::check(response.status == 200, "the page is always there to fall back on", key);

  std::optional<FixtureFile> expected;
  // Fallback order is the key, then key plus ".html", then key plus "/index.html", the first
  // stored one winning, else the root page: "/guide" finds only "/guide/index.html", and "/broken"
  // falls to the root page.
  for (const std::string& candidate : {key, key + ".html", key + "/index.html"})
    if (!expected)
      expected = stored(candidate);
  const FixtureFile served = expected.value_or(stored("/index.html").value());
  fuzz::check(response.body == served.text,
              "the answer is not the first stored file of the fallback order", key);

  // A page must be text/html whatever its name; any other file is checked against its extension
  // only when extension_type gives a type.
  if (served.html)
    fuzz::check(response.content_type == "text/html", "a page is typed by its bytes",
                key + " -> " + response.content_type);
  else if (const std::string_view type = extension_type(key); !type.empty())
    fuzz::check(response.content_type == type, "the type follows the requested extension",
                key + " -> " + response.content_type);
  return 0;
}
