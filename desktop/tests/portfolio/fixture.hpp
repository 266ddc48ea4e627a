// Small workspaces and a settable clock for the figure tests.
#pragma once

#include <chrono>
#include <string>

#include "lib/workspace/records.hpp"
#include "platform/clock.hpp"

namespace portfolio_test {

using namespace std::chrono;

// Builds a UTC time point from calendar fields, at noon unless hours are given.
inline system_clock::time_point utc(int y, unsigned m, unsigned d, int h = 12, int min = 0,
                                    int s = 0) {
  return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{min} + seconds{s};
}

// A property with the given credit instalment; other fields keep their defaults.
inline workspace::Bien bien(std::string id, std::string nom, double credit = 0.0) {
  workspace::Bien b;
  b.id = std::move(id);
  b.nom = std::move(nom);
  b.credit_mensualite = credit;
  return b;
}

// The aggregate order is id, property id, name, email (left empty), rent, charges, active.
inline workspace::Locataire locataire(std::string id, std::string bien_id, std::string nom,
                                      double loyer, double charges, bool actif = true) {
  return {std::move(id), std::move(bien_id), std::move(nom), "", loyer, charges, actif};
}

// The payment id is "p-" plus the tenant id, with a fixed property id "b" and a fixed amount.
inline workspace::Paiement paiement(std::string locataire_id, unsigned mois, int annee,
                                    std::string statut = "paye") {
  return {"p-" + locataire_id, "b", std::move(locataire_id), mois, annee, 100.0, std::move(statut)};
}

// A yearly charge of the given amount; every such charge has id "c".
inline workspace::Charge charge(std::string bien_id, double montant) {
  return {"c", std::move(bien_id), "taxe_fonciere", "", montant};
}

}  // namespace portfolio_test
