#include "lib/workspace/state_file.hpp"

#include "lib/workspace/data_dir.hpp"
#include "lib/workspace/files.hpp"
#include "lib/workspace/os_error.hpp"
#include "lib/workspace/state_text.hpp"

#include <errno.h>
#include <stdio.h>

namespace workspace {

std::expected<void, std::string> save_state(const AppState& state, secrets::SecretStore& secrets) {
  const std::filesystem::path dir = resolve_data_dir();
  if (auto made = create_dir_all(dir); !made)
    return std::unexpected("Dossier local: " + made.error());

  // The store's text names the keyring. A token it cannot keep stops the
  // save before the file, which holds it no more, replaces the old one.
  auto kept = state.sync.token.empty() ? secrets.remove(token_secret_key)
                                       : secrets.store(token_secret_key, state.sync.token);
  if (!kept)
    return std::unexpected(std::move(kept.error()));

  SyncState at_rest = state.sync;
  at_rest.token.clear();
  const std::string text = write_app_state_file(state, at_rest);

  const std::filesystem::path temporary = dir / "state.json.tmp";
  const std::filesystem::path target = dir / "state.json";
  // Flushed before the rename, so a crash leaves either the old file or the new one whole.
  if (auto written = write_whole_file(temporary, text, Flush::to_disk); !written)
    return std::unexpected("Écriture: " + written.error());
  if (::rename(temporary.c_str(), target.c_str()) != 0)
    return std::unexpected("Rename: " + os_error_text(errno));
  if (auto flushed = flush_directory(dir); !flushed)
    return std::unexpected("Rename: " + flushed.error());
  return {};
}

}  // namespace workspace
