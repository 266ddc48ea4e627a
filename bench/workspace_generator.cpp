// Seeded, realistic workspaces in three sizes for the benchmarks.
#include "workspace_generator.hpp"

#include <array>
#include <random>
#include <string>

namespace bench {

// Counts come in the order biens, locataires, paiements, charges; the return after the switch
// gives all zeros for a value outside the enum.
SizeCounts counts(Size size) {
  switch (size) {
    case Size::S:
      return {10, 15, 300, 30};
    case Size::M:
      return {100, 200, 5000, 500};
    case Size::L:
      return {1000, 2000, 50000, 5000};
  }
  return {};
}

// Any value that is neither S nor M is named L.
std::string_view name(Size size) {
  return size == Size::S ? "S" : size == Size::M ? "M" : "L";
}

namespace {

// Place and street names carry accents and apostrophes, so the generated text holds multi-byte
// UTF-8.
constexpr std::array villes{"Montpellier", "Sète",    "Béziers", "Nîmes",      "Lodève",
                            "Agde",        "Pézenas", "Lunel",   "Frontignan", "Mèze"};
constexpr std::array rues{"rue de l'Aiguillerie",   "avenue du Père Soulas", "quai d'Alger",
                          "boulevard Jeu de Paume", "place de la Comédie",   "impasse des Écoles"};
constexpr std::array prenoms{"Léa",    "Zoé",  "Hélène", "Joël",     "Gaëlle",
                             "Jérôme", "Noël", "Éloïse", "François", "Chloé"};
constexpr std::array noms{"Durand",  "Lefèvre", "Bérard", "Mercier", "Faure",
                          "Rivière", "Roussel", "Giraud", "Mathieu", "Gauthier"};
constexpr std::array types{"appartement", "maison", "studio"};
constexpr std::array categories{"taxe_fonciere", "copro", "travaux", "assurance_pno", "autre"};

// A 36-character id in the 8-4-4-4-12 layout: hyphens stay at places 8, 13, 18 and 23, every other
// place gets a random lowercase hex digit, and place 14 is then set to '4'.
std::string hex_id(std::mt19937_64& rng) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string id(36, '-');
  for (std::size_t i = 0; i < id.size(); ++i)
    if (i != 8 && i != 13 && i != 18 && i != 23)
      id[i] = digits[rng() % 16];
  id[14] = '4';
  return id;
}

}  // namespace

workspace::AppState generate_workspace(Size size, std::uint64_t seed) {
  const SizeCounts n = counts(size);
  // Every random choice comes from this one engine in a fixed order, so the same size and seed
  // always give the same workspace.
  std::mt19937_64 rng(seed);
  // rng() % count gives 0 to count - 1; count must not be zero.
  auto pick = [&](std::size_t count) { return static_cast<std::size_t>(rng() % count); };
  // A two-decimal value below max: for max 110, rng() % 11000 is 0 to 10999, divided by 100 it is
  // 0.00 to 109.99, so surface below runs from 18.00 to 127.99.
  auto cents = [&](double max) {
    return static_cast<double>(rng() % static_cast<std::uint64_t>(max * 100)) / 100.0;
  };

  workspace::AppState state;
  state.sync.last_ping = "2026-12-01 09:30 UTC";
  state.sync.last_sync = "2026-12-01 09:31 UTC";
  for (int i = 0; i < n.biens; ++i) {
    workspace::Bien b;
    b.id = hex_id(rng);
    const char* ville = villes[pick(villes.size())];
    // Prefixes cycle by index, T2, Maison, Studio, then the town and the index: i = 4 gives
    // "Maison", the town, then "n°4".
    b.nom = std::string(i % 3 == 0   ? "T2 "
                        : i % 3 == 1 ? "Maison "
                                     : "Studio ") +
            ville + " n°" + std::to_string(i);
    b.type_bien = types[pick(types.size())];
    b.adresse = std::to_string(1 + pick(120)) + " " + rues[pick(rues.size())];
    b.ville = ville;
    // "34" followed by 100 to 998, giving postcodes 34100 to 34998.
    b.code_postal = "34" + std::to_string(100 + pick(899));
    b.surface = 18 + cents(110);
    b.prix_achat = 60000 + cents(400000);
    b.credit_mensualite = 300 + cents(1500);
    // Every seventh bien (0, 7, 14, ...) gets notes holding a newline, quotes, a tab and non-ASCII
    // characters, which a JSON writer must escape.
    if (i % 7 == 0)
      b.notes = "Chaudière révisée en 2025.\nPrévoir ravalement \"façade\" (≈ 4 000 €)\t!";
    state.biens.push_back(std::move(b));
  }
  for (int i = 0; i < n.locataires; ++i) {
    workspace::Locataire l;
    l.id = hex_id(rng);
    // Tenants point at existing biens, so biens must be generated first and be non-empty; payments
    // in turn copy the chosen tenant's bien.
    l.bien_id = state.biens[pick(state.biens.size())].id;
    l.nom = std::string(prenoms[pick(prenoms.size())]) + " " + noms[pick(noms.size())];
    l.email = "locataire" + std::to_string(i) + "@exemple.fr";
    l.loyer = 400 + cents(900);
    l.charges = cents(120);
    // pick(6) is zero in one case of six, so about five tenants in six are active.
    l.actif = pick(6) != 0;
    state.locataires.push_back(std::move(l));
  }
  for (int i = 0; i < n.paiements; ++i) {
    const auto& l = state.locataires[pick(state.locataires.size())];
    workspace::Paiement p;
    p.id = hex_id(rng);
    p.bien_id = l.bien_id;
    p.locataire_id = l.id;
    // Months 1 to 12 and years 2022 to 2026.
    p.mois = static_cast<std::uint32_t>(1 + pick(12));
    p.annee = static_cast<std::int32_t>(2022 + pick(5));
    // Each payment is the tenant's rent plus charges.
    p.montant = l.loyer + l.charges;
    p.statut = "paye";
    state.paiements.push_back(std::move(p));
  }
  for (int i = 0; i < n.charges; ++i) {
    workspace::Charge c;
    c.id = hex_id(rng);
    c.bien_id = state.biens[pick(state.biens.size())].id;
    c.categorie = categories[pick(categories.size())];
    c.libelle = "Charge " + c.categorie + " " + std::to_string(2022 + pick(5)) + " — €";
    c.montant = 50 + cents(3000);
    state.charges.push_back(std::move(c));
  }
  // Two fixed chat messages, the same for every size.
  state.chat = {{"user", "Lis mon portefeuille et dis-moi la prochaine action."},
                {"orvelle", "Je lis le poste : tout va bien."}};
  return state;
}

}  // namespace bench
