// A workspace of two properties with their tenants, payments, charges and chat, saved on disk.
#pragma once

#include <string>
#include <vector>

#include "commands/command_fixture.hpp"
#include "lib/workspace/state_file.hpp"
#include "lib/workspace/state_text.hpp"

namespace command_test {

inline workspace::Bien bien(std::string id, std::string nom) {
  workspace::Bien b;
  b.id = std::move(id);
  b.nom = std::move(nom);
  return b;
}

inline workspace::Locataire locataire(std::string id, std::string bien_id, std::string nom) {
  workspace::Locataire l;
  l.id = std::move(id);
  l.bien_id = std::move(bien_id);
  l.nom = std::move(nom);
  return l;
}

// Tenant t1 of b1 has one payment naming b2, so a cascade on bien_id keeps it.
inline workspace::AppState seed_state() {
  workspace::AppState state;
  state.sync = {"https://site.test", "jeton-1", "2026-03-01 09:00 UTC", "", ""};
  state.biens = {
      {"b1", "Studio Croix-Rousse", "appartement", "3 rue d'Austerlitz", "Lyon", "69004", 28.5,
       145000.0, 610.0, "Loué meublé"},
      {"b2", "T3 Chantenay", "appartement", "12 bd de la Liberté", "Nantes", "44100", 64.0,
       189000.0, 720.0, ""},
  };
  state.locataires = {
      {"t1", "b1", "Léa Martin", "lea@example.test", 650.0, 40.0, true},
      {"t2", "b2", "Marc Roux", "", 900.0, 60.0, true},
  };
  state.paiements = {
      {"p1", "b1", "t1", 3, 2026, 690.0, "paye"},
      {"p2", "b2", "t1", 2, 2026, 690.0, "paye"},
      {"p3", "b2", "t2", 3, 2026, 960.0, "partiel"},
  };
  state.charges = {
      {"c1", "b1", "taxe_fonciere", "Taxe foncière 2025", 1200.0},
      {"c2", "b2", "assurance", "PNO", 300.0},
  };
  state.chat = {{"user", "Bonjour"}, {"orvelle", "Bonjour, je lis le poste."}};
  return state;
}

// Every record id, list by list, in order.
inline std::vector<std::string> record_ids(const workspace::AppState& state) {
  std::vector<std::string> ids;
  for (const auto& r : state.biens) ids.push_back("bien " + r.id);
  for (const auto& r : state.locataires) ids.push_back("locataire " + r.id);
  for (const auto& r : state.paiements) ids.push_back("paiement " + r.id);
  for (const auto& r : state.charges) ids.push_back("charge " + r.id);
  return ids;
}

// The state file's text for a workspace as save_state writes it: the token left out.
inline std::string file_text(workspace::AppState state) {
  state.sync.token.clear();
  return workspace::write_app_state_file(state);
}

class SeededWorkspace : public CommandFixture {
 protected:
  SeededWorkspace() {
    start_with(seed_state());
    auto saved = workspace::save_state(seed_state(), secrets);
    if (!saved)
      ADD_FAILURE() << saved.error();
  }
};

}  // namespace command_test
