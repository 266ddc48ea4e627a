// The packed web files: exact bytes back, fallbacks, content types, script hash.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "lib/context/build_app_context.hpp"
#include "shell/served_case.hpp"

namespace {

// Reads from LUMERAND_SOURCE_DIR, or from the working directory when it is unset; a missing file
// only fails the stream and yields an empty string, which is why the first test asserts the page
// is not empty.
std::string source_file(const std::string& relative) {
  const char* root = std::getenv("LUMERAND_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/" + relative, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Produces a CSP hash source: the SHA-256 digest, base64-encoded by EVP_EncodeBlock (32 bytes
// become 44 characters, well within the 64-byte buffer), then wrapped as 'sha256-…'.
std::string hash_source(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  unsigned char base64[64];
  int written = EVP_EncodeBlock(base64, digest, static_cast<int>(length));
  return "'sha256-" + std::string(reinterpret_cast<char*>(base64), written) + "'";
}

class EmbeddedFiles : public testing::Test {
 protected:
  const shell::EmbeddedAssetTable table = context::embedded_asset_table();
  const std::string page = source_file("src/index.html");
  const std::string styles = source_file("src/styles.css");
  const std::string script = source_file("src/main.js");
};

TEST_F(EmbeddedFiles, HoldsTheThreeFilesAsStreams) {
  ASSERT_FALSE(page.empty());
  // Order matters: the table is checked as a sequence, not as a set.
  ASSERT_EQ(table.iter().size(), 3u);
  EXPECT_EQ(table.iter()[0].key, "/index.html");
  EXPECT_EQ(table.iter()[1].key, "/styles.css");
  EXPECT_EQ(table.iter()[2].key, "/main.js");
  EXPECT_EQ(table.get("/index.html"), page);
  EXPECT_EQ(table.get("/styles.css"), styles);
  EXPECT_EQ(table.get("/main.js"), script);
  // Stored compressed, not as the plain bytes.
  const auto& stored = table.iter()[0].brotli;
  EXPECT_NE(std::string(stored.begin(), stored.end()), page);
}

TEST_F(EmbeddedFiles, EveryRequestGetsTheFileBytes) {
  // Query and fragment are ignored, a trailing slash and a percent-encoded dot still reach the
  // file, and any path that matches no key gets the page.
  const ServedCase cases[] = {
      {"/", page, "text/html"},
      {"/index.html", page, "text/html"},
      {"/index.html?x=1#y", page, "text/html"},
      {"/index", page, "text/html"},
      {"/nope", page, "text/html"},
      {"/nope.png", page, "text/html"},
      {"/main.js", script, "text/javascript"},
      {"/main.js/", script, "text/javascript"},
      {"/styles.css", styles, "text/css"},
      {"/styles%2Ecss", styles, "text/css"},
      {"/nothing/here", page, "text/html"},
      {"/..\\main.js", page, "text/html"},  // "/../main.js" is not a key
  };
  // The second round checks that answers stay the same after every lookup has run once.
  for (int round = 0; round < 2; ++round) expect_served(table, cases);
}

TEST_F(EmbeddedFiles, ScriptHashFollowsTheCurrentScript) {
  // Exactly one script hash, both globally and for /index.html, and none for pages.
  const std::vector<shell::CspHash> expected = {{shell::CspHashKind::script, hash_source(script)}};
  EXPECT_EQ(table.global_hashes(), expected);
  EXPECT_EQ(table.script_hashes("/index.html"), expected);
  EXPECT_TRUE(table.page_hashes().empty());
  // Appending one space changes the hash, so the expected value depends on the current script's
  // content.
  EXPECT_NE(hash_source(script), hash_source(script + " "));
}

TEST_F(EmbeddedFiles, ContextKeepsTheTable) {
  auto ctx = context::build_app_context(context::embedded_asset_table());
  ASSERT_TRUE(ctx.has_value());
  EXPECT_EQ(ctx->assets.get("/main.js"), script);
  EXPECT_EQ(ctx->assets.iter().data(), table.iter().data());  // the constant table, not a copy
}

}  // namespace
