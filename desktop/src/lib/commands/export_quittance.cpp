// export_quittance: one payment's rent receipt in the data directory's exports folder.
#include "lib/commands/commands.hpp"
#include "lib/commands/receipt.hpp"
#include "lib/workspace/data_dir.hpp"
#include "lib/workspace/files.hpp"
#include "platform/try.hpp"

namespace commands {

Answer export_quittance(Held& held, Services&, std::string paiement_id) {
  auto state = TRY(held.lock());
  const workspace::Paiement* paiement = nullptr;
  for (const workspace::Paiement& candidate : state->paiements) {
    if (candidate.id == paiement_id) {
      paiement = &candidate;
      break;
    }
  }
  if (!paiement)
    return std::unexpected(std::string("Paiement introuvable"));
  const std::string text = receipt_text(*state, *paiement);

  const std::filesystem::path folder = workspace::resolve_data_dir() / "exports";
  if (auto made = workspace::create_dir_all(folder); !made)
    return std::unexpected("exports: " + made.error());
  const std::filesystem::path file = folder / receipt_file_name(*paiement);
  // Written in place: an existing receipt of that name is replaced.
  if (auto written = workspace::write_whole_file(file, text, workspace::Flush::no); !written)
    return std::unexpected("écriture quittance: " + written.error());
  return json::Value(file.string());
}

}  // namespace commands
