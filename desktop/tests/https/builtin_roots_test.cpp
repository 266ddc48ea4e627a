// The root set built into the client: the public authorities of Debian's
// ca-certificates package, in file name order, and nothing the machine added.
#include "platform/https/builtin_roots.hpp"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/python_server.hpp"

namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};

// The SHA-256 fingerprint of each certificate in the PEM text, in order.
std::vector<std::string> fingerprints(std::string_view pem) {
  std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  std::vector<std::string> out;
  while (std::unique_ptr<X509, X509Deleter> certificate{
      PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)}) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate.get(), EVP_sha256(), digest, &length) != 1)
      throw std::runtime_error("no digest");
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
      char byte[3];
      std::snprintf(byte, sizeof byte, "%02x", digest[i]);
      hex += byte;
    }
    out.push_back(hex);
  }
  return out;
}

std::size_t count_of(std::string_view text, std::string_view word) {
  std::size_t count = 0;
  for (auto at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1))
    ++count;
  return count;
}

// The *.crt files under `dir`, in name order; none when it doesn't exist.
std::vector<std::filesystem::path> crt_files(const std::filesystem::path& dir, bool recursive) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  const auto take = [&](const std::filesystem::directory_entry& entry) {
    if (entry.is_regular_file() && entry.path().extension() == ".crt")
      files.push_back(entry.path());
  };
  if (recursive)
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) take(entry);
  else
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) take(entry);
  std::sort(files.begin(), files.end());
  return files;
}

TEST(BuiltInRoots, AreExactlyThePublicAuthoritiesInNameOrder) {
  std::vector<std::string> expected;
  for (const auto& file : crt_files(LUMERAND_ROOTS_DIR, false))
    for (auto& print : fingerprints(test_support::read_file(file))) expected.push_back(print);
  ASSERT_FALSE(expected.empty()) << LUMERAND_ROOTS_DIR;
  const auto embedded = fingerprints(https::builtin_roots_pem());
  ASSERT_EQ(embedded.size(), expected.size());
  EXPECT_EQ(embedded, expected);
  // Nothing but those certificates: no further PEM block of another kind.
  EXPECT_EQ(count_of(https::builtin_roots_pem(), "-----BEGIN "), expected.size());
}

// What an administrator adds there ends up in /etc/ssl/certs, never in the program.
TEST(BuiltInRoots, HoldNoneOfTheLocallyAddedAuthorities) {
  const auto embedded = fingerprints(https::builtin_roots_pem());
  for (const auto& file : crt_files("/usr/local/share/ca-certificates", true))
    for (const auto& print : fingerprints(test_support::read_file(file)))
      EXPECT_EQ(std::count(embedded.begin(), embedded.end(), print), 0) << file;
}

}  // namespace
