// The embedded asset table: exact-match lookup with decompression, and its hashes.
#include "platform/shell/context.hpp"

#include "platform/shell/brotli_decode.hpp"

namespace shell {

// The table holds the asset span as given, so the asset bytes must outlive it; both hash
// collections are moved in.
EmbeddedAssetTable::EmbeddedAssetTable(
    std::span<const EmbeddedAsset> assets, std::vector<CspHash> global_hashes,
    std::map<std::string, std::vector<CspHash>, std::less<>> page_hashes)
    : assets_(assets),
      global_hashes_(std::move(global_hashes)),
      page_hashes_(std::move(page_hashes)) {}

std::optional<std::string> EmbeddedAssetTable::get(std::string_view key) const {
  // Each call scans every asset in order, and the first exact key match wins. Its Brotli payload
  // is decoded again on every call, and nothing is cached.
  for (const EmbeddedAsset& asset : assets_)
    if (asset.key == key)
      return brotli_decode(asset.brotli);
  return std::nullopt;
}

std::vector<CspHash> EmbeddedAssetTable::script_hashes(std::string_view page_key) const {
  // Global hashes come first and page hashes follow. A page with no entry gets only the global
  // ones, and duplicates are kept.
  std::vector<CspHash> hashes = global_hashes_;
  auto it = page_hashes_.find(page_key);
  if (it != page_hashes_.end())
    hashes.insert(hashes.end(), it->second.begin(), it->second.end());
  return hashes;
}

}  // namespace shell
