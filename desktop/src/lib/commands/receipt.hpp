// The rent receipt of one payment: its file name, its text, its amount form.
#pragma once

#include <string>

#include "lib/workspace/records.hpp"

namespace commands {

// Two decimals from the exact binary value, halfway cases to the even
// neighbour, no exponent and no grouping: 2.675 -> "2.67", 0.125 -> "0.12",
// -0.001 -> "-0.00". NaN and infinities read "NaN", "inf", "-inf".
[[nodiscard]] std::string amount_two_decimals(double value);

// "quittance-{annee}-{mois, two digits at least}-{id part}.txt". The id part
// is at most the id's first 8 bytes, cut before a character that the 8th
// byte would split, with every character other than an ASCII letter, digit,
// '-' or '_' written '_', so the name stays one file of its folder.
[[nodiscard]] std::string receipt_file_name(const workspace::Paiement& paiement);

// The ten lines, each ended by "\n"; the property and tenant come from state
// ("Bien" and "Locataire" when none has the payment's id).
[[nodiscard]] std::string receipt_text(const workspace::AppState& state,
                                       const workspace::Paiement& paiement);

}  // namespace commands
