// The seven workspace records, fields in declaration order (the state file's order).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/context/site_origin.hpp"

namespace workspace {

// Sync settings. base_url starts at the site origin. save_state writes token to the file as an
// empty text and keeps it in the secret store instead.
struct SyncState {
  std::string base_url = context::default_site_origin;
  std::string token;
  std::string last_ping;
  std::string last_error;
  std::string last_sync;
  bool operator==(const SyncState&) const = default;
};

struct Bien {
  std::string id;
  std::string nom;
  std::string type_bien;
  std::string adresse;
  std::string ville;
  std::string code_postal;
  double surface = 0.0;
  double prix_achat = 0.0;
  double credit_mensualite = 0.0;
  std::string notes;
  // Compares every field, doubles by value, so two records that both hold NaN in a double never
  // compare equal.
  bool operator==(const Bien&) const = default;
};

struct Locataire {
  std::string id;
  std::string bien_id;
  std::string nom;
  std::string email;
  double loyer = 0.0;
  double charges = 0.0;
  bool actif = false;
  bool operator==(const Locataire&) const = default;
};

// mois is an unsigned 32-bit value and annee a signed one. The file reader refuses a negative
// mois, a value past either type's range, and any number with a fraction.
struct Paiement {
  std::string id;
  std::string bien_id;
  std::string locataire_id;
  std::uint32_t mois = 0;
  std::int32_t annee = 0;
  double montant = 0.0;
  std::string statut;
  bool operator==(const Paiement&) const = default;
};

struct Charge {
  std::string id;
  std::string bien_id;
  std::string categorie;
  std::string libelle;
  double montant = 0.0;
  bool operator==(const Charge&) const = default;
};

struct ChatTurn {
  std::string role;
  std::string text;
  bool operator==(const ChatTurn&) const = default;
};

// In the state file only sync must be given; a list that is left out reads as empty.
struct AppState {
  SyncState sync;
  std::vector<Bien> biens;
  std::vector<Locataire> locataires;
  std::vector<Paiement> paiements;
  std::vector<Charge> charges;
  std::vector<ChatTurn> chat;
  bool operator==(const AppState&) const = default;
};

}  // namespace workspace
