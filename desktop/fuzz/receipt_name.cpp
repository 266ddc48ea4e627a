// The receipt file name for any payment: always one file inside `exports`,
// "quittance-{annee}-{mois}-{id part}.txt" with the numbers written back
// exactly and an id part of at most 8 safe characters taken from the id.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "lib/commands/receipt.hpp"
#include "platform/text/utf8.hpp"

namespace {

// These are the only characters an id part may hold: ASCII letters, digits, '-' and '_'.
bool safe(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_';
}

// Reads the next sizeof(T) bytes as a T and moves the cursor past them. When fewer remain, only
// those are copied into the zeroed value, so a short input gives partly zero fields, and an empty
// one gives T{} with data and size unchanged.
template <class T>
T take(const std::uint8_t*& data, std::size_t& size) {
  T value{};
  const std::size_t n = size < sizeof value ? size : sizeof value;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

// NaN and infinities are formatted but not checked. Any other amount must read as an optional '-',
// at least one digit, '.', then exactly two digits. For example, 12.3 gives "12.30" and -0.0 gives
// "-0.00" because its sign bit is set. Parsing the text back must land within half a cent, with
// slack for the double's own rounding.
void check_amount(double montant) {
  const std::string text = commands::amount_two_decimals(montant);
  if (std::isnan(montant) || std::isinf(montant))
    return;
  std::string_view digits = text;
  if (std::signbit(montant))
    fuzz::check(digits.starts_with('-'), "a negative amount lost its sign", text);
  if (digits.starts_with('-'))
    digits.remove_prefix(1);
  const auto point = digits.find('.');
  fuzz::check(point != std::string_view::npos && point > 0 && digits.size() == point + 3,
              "an amount does not have exactly two decimals", text);
  for (std::size_t i = 0; i < digits.size(); ++i)
    fuzz::check(i == point || (digits[i] >= '0' && digits[i] <= '9'), "an amount is not decimal",
                text);
  double back = 0;
  std::from_chars(text.data(), text.data() + text.size(), back);
  fuzz::check(std::fabs(back - montant) <= 0.005 * (1 + 1e-12) + std::fabs(montant) * 1e-15,
              "the rounded amount is off by more than half a cent", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  workspace::Paiement paiement;
  paiement.annee = take<std::int32_t>(data, size);
  paiement.mois = take<std::uint32_t>(data, size);
  paiement.montant = take<double>(data, size);
  // Whatever remains after the 16 bytes of fixed fields (4 for the year, 4 for the month, 8 for
  // the amount) becomes the id.
  paiement.id.assign(reinterpret_cast<const char*>(data), size);
  // Ids come from JSON texts, which are UTF-8.
  if (!text::is_valid_utf8(paiement.id))
    return 0;

  const std::string name = commands::receipt_file_name(paiement);
  fuzz::check(name != "." && name != ".." && name.find('/') == std::string::npos &&
                  name.find('\\') == std::string::npos && name.find('\0') == std::string::npos,
              "the name leaves the exports folder", name);
  // The month is padded to two digits only below 10: annee 2024 and mois 3 give
  // "quittance-2024-03-". A large month is written in full, and a negative year keeps its '-'.
  const std::string numbers = "quittance-" + std::to_string(paiement.annee) + "-" +
                              (paiement.mois < 10 ? "0" : "") + std::to_string(paiement.mois) + "-";
  fuzz::check(name.starts_with(numbers) && name.ends_with(".txt"),
              "the name does not carry the year and month", name);
  // The id part is whatever lies between the numbered prefix and the final ".txt".
  const std::string_view part =
      std::string_view(name).substr(numbers.size(), name.size() - numbers.size() - 4);
  fuzz::check(part.size() <= 8 && part.size() <= paiement.id.size(), "the id part is too long",
              name);
  for (char c : part) fuzz::check(safe(c), "the id part holds an unsafe character", name);
  // An ASCII id maps byte for byte; a longer character stands as one '_'.
  const std::string_view id = std::string_view(paiement.id).substr(0, 8);
  if (std::all_of(id.begin(), id.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    fuzz::check(part.size() == id.size(), "an ASCII id part is not its first 8 bytes", name);
    for (std::size_t i = 0; i < part.size(); ++i)
      fuzz::check(part[i] == id[i] || (part[i] == '_' && !safe(id[i])),
                  "the id part is not taken from the id", name);
  }

  check_amount(paiement.montant);
  return 0;
}
