// Request paths to keys, content types, Brotli streams, and serving with fallbacks.
#include "platform/shell/asset_lookup.hpp"

#include <gtest/gtest.h>

#include "platform/shell/brotli_decode.hpp"
#include "platform/shell/context.hpp"
#include "platform/text/utf8.hpp"
#include "shell/brotli_fixture.hpp"
#include "shell/served_case.hpp"

namespace {

// Each case gives a test name suffix, a raw request path and the table key it must map to.
struct KeyCase {
  const char* name;
  const char* path;
  const char* key;
};

// Escapes are decoded before the path is split, so "/a%2Fb" and "/a%5Cb" both become "/a/b". The
// path is cut at the first '?' or '#'. A byte that decodes to invalid UTF-8, such as %FF, becomes
// the three bytes of U+FFFD.
const KeyCase key_cases[] = {
    {"Root", "/", "/index.html"},
    {"Empty", "", "/index.html"},
    {"Page", "/index.html", "/index.html"},
    {"TrailingSlash", "/main.js/", "/main.js"},
    {"OnlyOneTrailingSlashGoes", "/main.js//", "/main.js"},
    {"EscapedDot", "/styles%2Ecss", "/styles.css"},
    {"LowerCaseEscape", "/styles%2ecss", "/styles.css"},
    {"QueryAndFragment", "/main.js?v=2#top", "/main.js"},
    {"FragmentBeforeQuery", "/a#b?c", "/a"},
    {"EmptyPartsVanish", "//a///b", "/a/b"},
    {"BackslashSeparates", "/a\\b", "/a/b"},
    {"EscapedBackslash", "/a%5Cb", "/a/b"},
    {"EscapedSlash", "/a%2Fb", "/a/b"},
    {"BadEscapeKept", "/100%zz", "/100%zz"},
    {"EscapeCutShort", "/a%4", "/a%4"},
    {"InvalidUtf8", "/x%FFy", "/x\xEF\xBF\xBDy"},
    {"Utf8Escaped", "/caf%C3%A9", "/caf\xC3\xA9"},
    {"OnlySlashes", "//", "/"},
};

class AssetKey : public testing::TestWithParam<KeyCase> {};

TEST_P(AssetKey, FollowsThePathRules) {
  EXPECT_EQ(shell::asset_key(GetParam().path), GetParam().key);
}

// The generator turns each case's name into the test name. The names contain only letters and
// digits, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Paths, AssetKey, testing::ValuesIn(key_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The count of replacements follows each maximal invalid part. "\xE2\x80" is one cut-short
// sequence and gives one replacement. The overlong "\xC0\xAF", the surrogate and the code point
// above U+10FFFF give one replacement per byte.
TEST(Utf8Lossy, ReplacesEachMaximalInvalidPart) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x80\x94\xF0\x9F\x98\x80"},
      {"a\x80z", "a\xEF\xBF\xBDz"},
      {"\xE2\x80z", "\xEF\xBF\xBDz"},            // truncated sequence: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // > U+10FFFF
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                                          // cut at the end
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(text::decode_utf8_lossy(in), out) << testing::PrintToString(in);
}

// bytes is the decompressed content that is sniffed, and path is the requested path whose
// extension is the fallback.
struct TypeCase {
  const char* name;
  std::string bytes;
  const char* path;
  const char* type;
};

// Recognised magic bytes win over the extension: HTML at "/app.js" is still text/html. Bytes with
// no known signature fall back to the extension, and the extension counts only in the last segment
// ("/v1.2/file"). The empty body takes its type from ".css".
const TypeCase type_cases[] = {
    {"Html", "<!doctype html><html></html>", "/index.html", "text/html"},
    {"HtmlWithoutExtension", "<!doctype html><html></html>", "/index", "text/html"},
    {"HtmlServedForScriptPath", "<html></html>", "/app.js", "text/html"},
    {"HtmlServedForImagePath", "<!DOCTYPE html>", "/logo.png", "text/html"},
    {"Css", "body { color: red; }", "/styles.css", "text/css"},
    {"Js", "console.log(1);", "/main.js", "text/javascript"},
    {"JsWithByteOrderMark",
     "\xEF\xBB\xBF"
     "console.log(1);",
     "/main.js", "text/javascript"},
    {"UpperCaseExtension", "x", "/A.CSS", "text/css"},
    {"PngWinsOverExtension", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "/x.js",
     "image/png"},
    {"Pdf", "%PDF-1.7\n", "/doc", "application/pdf"},
    {"Gif", "GIF89a....", "/g.txt", "image/gif"},
    {"Zip", std::string("PK\x03\x04\x14\0", 6), "/z", "application/zip"},
    {"TextWithoutExtension", "hello", "/notes", "application/octet-stream"},
    {"PlainTextByExtension", "hello", "/notes.txt", "text/plain"},
    {"UnknownBinaryByExtension", std::string("\0\x01\x02", 3), "/a.css", "text/css"},
    {"UnknownBinaryWithoutExtension", std::string("\0\x01\x02", 3), "/a",
     "application/octet-stream"},
    {"UnknownExtension", "hello", "/file.xyz", "application/octet-stream"},
    {"DotInFolderOnly", "hello", "/v1.2/file", "application/octet-stream"},
    {"Empty", "", "/empty.css", "text/css"},
};

class ContentType : public testing::TestWithParam<TypeCase> {};

TEST_P(ContentType, SniffsThenTakesTheExtension) {
  EXPECT_EQ(shell::content_type_for(GetParam().bytes, GetParam().path), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Types, ContentType, testing::ValuesIn(type_cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BrotliDecode, RoundTripsAcrossManyWorkingBuffers) {
  // Incompressible and large: both the input and the output run through
  // several 4,096-byte buffers, and the output outgrows the stored length.
  const std::string noisy = noise(50'000);
  // 200,000 repeated bytes pack very small, so the decoded output is many times larger than the
  // packed input. The empty string checks that a zero-length stream round-trips.
  const std::string repetitive(200'000, 'a');
  for (const std::string& original : {noisy, repetitive, std::string()}) {
    auto packed = brotli_pack(original);
    auto unpacked = shell::brotli_decode(packed);
    ASSERT_TRUE(unpacked.has_value());
    EXPECT_EQ(*unpacked, original);
  }
}

// Each broken copy is derived from one valid stream: cut in half, followed by one extra byte, or
// with two bytes flipped.
TEST(BrotliDecode, RefusesBrokenStreams) {
  const std::string original = noise(10'000);
  const auto packed = brotli_pack(original);

  auto truncated = packed;
  truncated.resize(packed.size() / 2);
  auto trailing = packed;
  trailing.push_back(0x00);
  auto corrupt = packed;
  // Flipping two bytes may still leave a stream that decodes. The test therefore accepts either a
  // failure or output that differs from the original.
  corrupt[corrupt.size() / 2] ^= 0xFF;
  corrupt[corrupt.size() / 3] ^= 0xFF;
  const std::vector<std::uint8_t> empty;
  const std::vector<std::uint8_t> garbage = {'h', 'e', 'l', 'l', 'o'};

  EXPECT_FALSE(shell::brotli_decode(truncated).has_value());
  EXPECT_FALSE(shell::brotli_decode(trailing).has_value());
  // Empty input and plain text with no Brotli framing must both be refused rather than decoded to
  // an empty result.
  EXPECT_FALSE(shell::brotli_decode(empty).has_value());
  EXPECT_FALSE(shell::brotli_decode(garbage).has_value());
  auto damaged = shell::brotli_decode(corrupt);
  EXPECT_TRUE(!damaged.has_value() || *damaged != original);
}

// A small table: the page, a folder page, a script, a page of plain text, and a
// broken entry.
class ServeAsset : public testing::Test {
 protected:
  const std::string page = "<!doctype html><title>p</title>";
  const std::string about = "<p>about</p>";
  const std::string docs = "<p>docs</p>";
  const std::string script = "console.log('x');";
  const std::string readme = "read me";
  const std::vector<std::uint8_t> page_packed = brotli_pack(page);
  const std::vector<std::uint8_t> about_packed = brotli_pack(about);
  const std::vector<std::uint8_t> docs_packed = brotli_pack(docs);
  const std::vector<std::uint8_t> script_packed = brotli_pack(script);
  const std::vector<std::uint8_t> readme_packed = brotli_pack(readme);
  // A stream that does not decode. Served under both a script key and an extensionless key, it
  // shows that a decode failure counts as a miss.
  const std::vector<std::uint8_t> broken = {0x1B, 0x00, 0x00, 0xFF, 0xFF};
  const std::vector<shell::EmbeddedAsset> assets = {
      {"/index.html", page_packed},
      {"/about.html", about_packed},
      {"/docs/index.html", docs_packed},
      {"/main.js", script_packed},
      {"/readme.html", readme_packed},
      {"/broken.js", broken},
      {"/broken", broken},
  };
  // The empty braces give the table no hashes.
  const shell::EmbeddedAssetTable table{assets, {}};
};

TEST_F(ServeAsset, FindsTheKeyThenEachFallback) {
  // A path missing from the table is tried with ".html" and with "/index.html" appended, and
  // otherwise gets the "/index.html" page. The content type comes from the requested path and the
  // served bytes: "/readme" serves readme.html's bytes as application/octet-stream, because "read
  // me" has no signature and "/readme" has no extension.
  const ServedCase cases[] = {
      {"/", page, "text/html"},
      {"/index.html", page, "text/html"},
      {"/index", page, "text/html"},
      {"/about", about, "text/html"},
      {"/docs", docs, "text/html"},
      {"/docs/", docs, "text/html"},
      {"/main.js", script, "text/javascript"},
      {"/main.js/", script, "text/javascript"},
      {"/readme.html", readme, "text/html"},
      {"/readme", readme, "application/octet-stream"},  // the requested path's type, not the key's
      {"/missing", page, "text/html"},
      {"/missing.css", page, "text/html"},
      {"/broken.js", page, "text/html"},  // broken stream counts as absent
      {"/broken", page, "text/html"},
  };
  expect_served(table, cases);
}

// The "/index.html" entry here cannot be decoded, so a miss has no page to fall back to and gets a
// 500 plain-text answer naming the path. "/" fails the same way because its own key is that broken
// entry. Other keys still serve normally.
TEST(ServeAssetWithoutPage, AnswersStatus500) {
  const std::vector<std::uint8_t> broken = {0x00, 0x01, 0x02};
  const auto script = brotli_pack("x");
  const shell::EmbeddedAsset assets[] = {{"/index.html", broken}, {"/main.js", script}};
  const shell::EmbeddedAssetTable table{assets, {}};
  EXPECT_EQ(
      shell::serve_asset(table, "/nothing"),
      (shell::AssetResponse{500, "text/plain; charset=utf-8", "Fichier introuvable: /nothing"}));
  EXPECT_EQ(shell::serve_asset(table, "/").status, 500);
  EXPECT_EQ(shell::serve_asset(table, "/main.js").status, 200);
}

// iter keeps the order of the table. script_hashes returns the global hashes followed by the
// page's own, so a page with no entry gets only the global one. get decompresses and matches the
// key exactly, with no case folding and no added slash.
TEST(EmbeddedAssetTable, EnumeratesStoredBytesAndMergesPageHashes) {
  const auto packed = brotli_pack("abc");
  const shell::EmbeddedAsset assets[] = {{"/a.html", packed}, {"/b.js", packed}};
  const shell::CspHash global{shell::CspHashKind::script, "'sha256-g'"};
  const shell::CspHash own{shell::CspHashKind::script, "'sha256-a'"};
  const shell::EmbeddedAssetTable table{assets, {global}, {{"/a.html", {own}}}};

  ASSERT_EQ(table.iter().size(), 2u);
  EXPECT_EQ(table.iter()[1].key, "/b.js");
  EXPECT_EQ(std::vector<std::uint8_t>(table.iter()[1].brotli.begin(), table.iter()[1].brotli.end()),
            packed);
  EXPECT_EQ(table.script_hashes("/a.html"), (std::vector<shell::CspHash>{global, own}));
  EXPECT_EQ(table.script_hashes("/b.js"), (std::vector<shell::CspHash>{global}));
  EXPECT_EQ(table.get("/a.html"), "abc");
  EXPECT_EQ(table.get("/A.html"), std::nullopt);  // exact match only
  EXPECT_EQ(table.get("a.html"), std::nullopt);
}

}  // namespace
