// Serving a request of the web view from the embedded asset table.
#include "platform/shell/asset_lookup.hpp"

#include <array>
#include <optional>

#include "platform/shell/context.hpp"
#include "platform/text/percent_decode.hpp"
#include "platform/text/utf8.hpp"

namespace shell {

// Worked examples: "/docs/a%20b/?x=1" becomes "/docs/a b", "a//b\c" becomes "/a/b/c", and both ""
// and "/" become "/index.html".
std::string asset_key(std::string_view request_path) {
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.ends_with('/'))
    path.remove_suffix(1);
  std::string decoded = text::decode_utf8_lossy(text::percent_decode(path));
  std::string_view rest = decoded;
  if (rest.empty())
    rest = "index.html";
  else if (rest.starts_with('/'))
    rest.remove_prefix(1);

  std::string key;
  std::size_t start = 0;
  // The <= test lets the last part, after the final separator, be handled; start = end + 1 then
  // passes the size and ends the loop.
  while (start <= rest.size()) {
    std::size_t end = rest.find_first_of("/\\", start);
    if (end == std::string_view::npos)
      end = rest.size();
    if (end > start) {
      key.push_back('/');
      key.append(rest.substr(start, end - start));
    }
    start = end + 1;
  }
  // Only when every part was empty, as with "//".
  return key.empty() ? "/" : key;
}

AssetResponse serve_asset(const EmbeddedAssetTable& table, std::string_view request_path) {
  const std::string key = asset_key(request_path);
  // Tried in this order; the last one means any unknown path gets /index.html when the table holds
  // it.
  const std::array<std::string, 4> candidates = {key, key + ".html", key + "/index.html",
                                                 "/index.html"};
  for (const std::string& candidate : candidates) {
    std::optional<std::string> bytes = table.get(candidate);
    if (!bytes)
      continue;
    AssetResponse response;
    response.status = 200;
    // The type is worked out from the requested key, not from the candidate found, so "/about"
    // served as "/about.html" relies on the bytes themselves.
    response.content_type = content_type_for(*bytes, key);
    response.body = std::move(*bytes);
    return response;
  }
  // Reached only when not even /index.html is in the table.
  return AssetResponse{500, "text/plain; charset=utf-8", "Fichier introuvable: " + key};
}

}  // namespace shell
