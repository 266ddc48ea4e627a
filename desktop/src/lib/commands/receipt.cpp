/*
 * Builds the rent receipt for one payment: its file name, its ten-line text and the two-decimal
 * amount. receipt_text looks up the property and tenant names through name_of, which returns the
 * first record whose id matches and falls back to a fixed label when none does. It formats the
 * period with two_digit_month and the amount with amount_two_decimals. receipt_file_name joins the
 * year, the padded month and the cleaned id prefix from id_part.
 */
#include "lib/commands/receipt.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace commands {
namespace {

// Pads to two digits only when one is short: 3 gives "03", 0 gives "00", 12 stays "12", and values
// above 99 keep all their digits.
std::string two_digit_month(std::uint32_t mois) {
  std::string text = std::to_string(mois);
  if (text.size() < 2)
    text.insert(text.begin(), '0');
  return text;
}

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// The cut moves back while the byte at it continues a character, so "abcdefg" followed by a
// two-byte letter at bytes 7 and 8 cuts at 7. Each multi-byte character then becomes a single '_'.
std::string id_part(const std::string& id) {
  std::size_t cut = std::min<std::size_t>(id.size(), 8);
  while (cut > 0 && cut < id.size() && is_continuation(static_cast<unsigned char>(id[cut]))) --cut;
  std::string part;
  for (std::size_t i = 0; i < cut; ++i) {
    const auto byte = static_cast<unsigned char>(id[i]);
    // A continuation byte at index 0 has no lead before it, so it is written as '_' like any other
    // unsafe byte.
    if (is_continuation(byte) && i > 0)
      continue;  // the rest of a character already written
    const bool safe = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
    part.push_back(safe ? static_cast<char>(byte) : '_');
  }
  return part;
}

template <typename Record>
const std::string* name_of(const std::vector<Record>& records, const std::string& id) {
  for (const Record& record : records)
    if (record.id == id)
      return &record.nom;
  return nullptr;
}

}  // namespace

std::string amount_two_decimals(double value) {
  if (std::isnan(value))
    return "NaN";
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";
  // to_chars is exact and ignores the locale (GTK sets a French one, whose
  // printf would write a decimal comma). 1e308 has 309 digits.
  char text[400];
  // A 400-byte buffer holds the widest finite value with two decimals, so the error branch below
  // only keeps the result defined.
  auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
  if (error != std::errc())
    return "NaN";
  return std::string(text, end);
}

std::string receipt_file_name(const workspace::Paiement& paiement) {
  return "quittance-" + std::to_string(paiement.annee) + "-" + two_digit_month(paiement.mois) +
         "-" + id_part(paiement.id) + ".txt";
}

std::string receipt_text(const workspace::AppState& state, const workspace::Paiement& paiement) {
  const std::string* locataire = name_of(state.locataires, paiement.locataire_id);
  const std::string* bien = name_of(state.biens, paiement.bien_id);
  std::string text;
  text += "QUITTANCE DE LOYER\n";
  text += "\n";
  text += "Bien : " + (bien ? *bien : std::string("Bien")) + "\n";
  text += "Locataire : " + (locataire ? *locataire : std::string("Locataire")) + "\n";
  text +=
      "Période : " + two_digit_month(paiement.mois) + "/" + std::to_string(paiement.annee) + "\n";
  text += "Montant : " + amount_two_decimals(paiement.montant) + " EUR\n";
  text += "Statut : " + paiement.statut + "\n";
  text += "\n";
  text += "Document pédagogique Lumerand Desktop.\n";
  text += "N'est pas un acte d'huissier. Orvelle n'est pas agente Hoguet.\n";
  return text;
}

}  // namespace commands
