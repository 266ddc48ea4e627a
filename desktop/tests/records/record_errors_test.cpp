// The refusal messages of the record readers, on the state-file road and the value road.
#include "lib/workspace/record_values.hpp"
#include "lib/workspace/state_text.hpp"
#include "platform/json/reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace workspace;

// Reads one record through a road and gives "" on success, else the message.
using Road = std::string (*)(std::string_view text);

// Works for any result with a bool test and error(): an empty string on success, otherwise the
// error text.
std::string outcome(const auto& result) {
  return result ? std::string() : result.error();
}

// The payload and snapshot readers, which must agree.
template <auto payload_reader, auto value_reader>
std::string value_road(std::string_view text) {
  // The text is parsed into a json::Value first. A parse failure is prefixed "parse: " so it stays
  // apart from reader refusals, as in DuplicateBadValue.
  auto value = json::parse(text);
  if (!value)
    return "parse: " + value.error();
  // The payload reader's message is the one returned. The value reader gets its own copy of the
  // parsed value, and EXPECT_EQ records a failure whenever the two readers disagree.
  const std::string payload = outcome(payload_reader(*value));
  EXPECT_EQ(outcome(value_reader(json::Value(*value))), payload);
  return payload;
}

template <auto file_reader>
std::string text_road(std::string_view text) {
  // Reads straight from the text, so every message carries the line and column where reading
  // stopped.
  json::TextReader in(text);
  return outcome(file_reader(in));
}

struct Rec {
  Road value;
  Road text;
};

// Each template instance binds its readers at compile time, which yields plain functions that fit
// the Road pointer type.
const Rec bien_roads{value_road<read_bien_payload, read_bien_value>, text_road<read_bien_file>};
const Rec locataire_roads{value_road<read_locataire_payload, read_locataire_value>,
                          text_road<read_locataire_file>};
const Rec paiement_roads{value_road<read_paiement_payload, read_paiement_value>,
                         text_road<read_paiement_file>};
const Rec charge_roads{value_road<read_charge_payload, read_charge_value>,
                       text_road<read_charge_file>};

// One bad (or good) record given as JSON text. `value_error` is what the
// payload and snapshot readers say ("" when they accept it); `text_error`
// is what the state-file reader says, position included.
struct ErrorCase {
  const char* name;
  // Refers to one of the namespace-scope Rec objects above, which outlive every test parameter.
  const Rec& rec;
  const char* text;
  // The value road reports no position, so the same refusal differs only by the position suffix on
  // the text road.
  const char* value_error;
  // The column is the one just past the last character read. For example, `{"id":"b1"}` is 11
  // characters, so a missing field is reported at column 11, the closing brace. For a wrong value,
  // the column is just past that value.
  const char* text_error;
};

class RecordRefusal : public testing::TestWithParam<ErrorCase> {};

TEST_P(RecordRefusal, OnTheValueRoad) {
  EXPECT_EQ(GetParam().rec.value(GetParam().text), GetParam().value_error);
}

TEST_P(RecordRefusal, OnTheStateFileRoad) {
  EXPECT_EQ(GetParam().rec.text(GetParam().text), GetParam().text_error);
}

// Closes a paiement object with its other required fields, so the range cases only vary mois and
// annee, which come first.
#define PAIEMENT_REST R"("id":"p","bien_id":"b","locataire_id":"l","montant":650})"

// The value road checks members in key order, the text road in text order, which is why
// KeyOrderDecides gives two different messages. A number too large for 64 bits is read as floating
// point, and 1e3 is a float although it is whole. An eleven-element Bien array is a length error
// by value but trailing characters on the text road, and a two-element Charge array is reported
// with length 4. A repeated key passes the value road, where parsing keeps one, but the text road
// refuses it at the key, before reading its value.
const ErrorCase error_cases[] = {
    // Required fields, and keys that differ by case.
    {"MissingNom", bien_roads, R"({"id":"b1"})", "missing field `nom`",
     "missing field `nom` at line 1 column 11"},
    {"MissingBoth", bien_roads, "{}", "missing field `id`",
     "missing field `id` at line 1 column 2"},
    {"NomUnderOtherCase", bien_roads, R"({"id":"b1","Nom":"T2"})", "missing field `nom`",
     "missing field `nom` at line 1 column 22"},
    {"MissingMontant", paiement_roads,
     R"({"id":"p","bien_id":"b","locataire_id":"l","mois":1,"annee":2024})",
     "missing field `montant`", "missing field `montant` at line 1 column 65"},
    // Null is never taken as absent.
    {"NotesNull", bien_roads, R"({"id":"b","nom":"n","notes":null})",
     "invalid type: null, expected a string",
     "invalid type: null, expected a string at line 1 column 32"},
    {"SurfaceNull", bien_roads, R"({"id":"b","nom":"n","surface":null})",
     "invalid type: null, expected f64", "invalid type: null, expected f64 at line 1 column 34"},
    {"ActifNull", locataire_roads, R"({"actif":null,"id":"l","bien_id":"b","nom":"L"})",
     "invalid type: null, expected a boolean",
     "invalid type: null, expected a boolean at line 1 column 13"},
    {"ActifNumber", locataire_roads, R"({"actif":1,"id":"l","bien_id":"b","nom":"L"})",
     "invalid type: integer `1`, expected a boolean",
     "invalid type: integer `1`, expected a boolean at line 1 column 10"},
    // How the found value is named.
    {"FoundString", bien_roads, R"({"surface":"a\"b\\\t\u001b","id":"b","nom":"n"})",
     R"(invalid type: string "a\"b\\\t\u{1b}", expected f64)",
     R"(invalid type: string "a\"b\\\t\u{1b}", expected f64 at line 1 column 27)"},
    {"FoundSequence", bien_roads, R"({"surface":[1,[2]],"id":"b","nom":"n"})",
     "invalid type: sequence, expected f64",
     "invalid type: sequence, expected f64 at line 1 column 11"},
    {"FoundMap", bien_roads, R"({"surface":{"a":1},"id":"b","nom":"n"})",
     "invalid type: map, expected f64", "invalid type: map, expected f64 at line 1 column 11"},
    {"FoundBoolean", bien_roads, R"({"surface":true,"id":"b","nom":"n"})",
     "invalid type: boolean `true`, expected f64",
     "invalid type: boolean `true`, expected f64 at line 1 column 15"},
    {"FoundLowestInteger", bien_roads, R"({"nom":-9223372036854775808,"id":"b"})",
     "invalid type: integer `-9223372036854775808`, expected a string",
     "invalid type: integer `-9223372036854775808`, expected a string at line 1 column 27"},
    {"FoundHighestInteger", bien_roads, R"({"nom":18446744073709551615,"id":"b"})",
     "invalid type: integer `18446744073709551615`, expected a string",
     "invalid type: integer `18446744073709551615`, expected a string at line 1 column 27"},
    {"FoundWholeFloat", bien_roads, R"({"nom":3.0,"id":"b"})",
     "invalid type: floating point `3.0`, expected a string",
     "invalid type: floating point `3.0`, expected a string at line 1 column 10"},
    // The value road looks at members in key order, the text road in text order.
    {"KeyOrderDecides", bien_roads, R"({"surface":"x","nom":1,"id":"b"})",
     "invalid type: integer `1`, expected a string",
     R"(invalid type: string "x", expected f64 at line 1 column 14)"},
    // Integer ranges.
    {"MoisWholeFloat", paiement_roads, R"({"mois":3.0,"annee":2024,)" PAIEMENT_REST,
     "invalid type: floating point `3.0`, expected u32",
     "invalid type: floating point `3.0`, expected u32 at line 1 column 11"},
    {"MoisNegative", paiement_roads, R"({"mois":-1,"annee":2024,)" PAIEMENT_REST,
     "invalid value: integer `-1`, expected u32",
     "invalid value: integer `-1`, expected u32 at line 1 column 10"},
    {"MoisAboveU32", paiement_roads, R"({"mois":4294967296,"annee":2024,)" PAIEMENT_REST,
     "invalid value: integer `4294967296`, expected u32",
     "invalid value: integer `4294967296`, expected u32 at line 1 column 18"},
    {"MoisBeyond64Bits", paiement_roads,
     R"({"mois":18446744073709551616,"annee":2024,)" PAIEMENT_REST,
     "invalid type: floating point `1.8446744073709552e+19`, expected u32",
     "invalid type: floating point `1.8446744073709552e+19`, expected u32 at line 1 column 28"},
    {"MoisString", paiement_roads, R"({"mois":"3","annee":2024,)" PAIEMENT_REST,
     R"(invalid type: string "3", expected u32)",
     R"(invalid type: string "3", expected u32 at line 1 column 11)"},
    {"AnneeAboveI32", paiement_roads, R"({"annee":2147483648,"mois":1,)" PAIEMENT_REST,
     "invalid value: integer `2147483648`, expected i32",
     "invalid value: integer `2147483648`, expected i32 at line 1 column 19"},
    {"AnneeBelowI32", paiement_roads, R"({"annee":-2147483649,"mois":1,)" PAIEMENT_REST,
     "invalid value: integer `-2147483649`, expected i32",
     "invalid value: integer `-2147483649`, expected i32 at line 1 column 20"},
    {"AnneeExponent", paiement_roads, R"({"annee":1e3,"mois":1,)" PAIEMENT_REST,
     "invalid type: floating point `1000.0`, expected i32",
     "invalid type: floating point `1000.0`, expected i32 at line 1 column 12"},
    // Whole records of the wrong kind.
    {"RecordString", bien_roads, R"("b")", R"(invalid type: string "b", expected struct Bien)",
     R"(invalid type: string "b", expected struct Bien at line 1 column 3)"},
    {"RecordNull", charge_roads, "null", "invalid type: null, expected struct Charge",
     "invalid type: null, expected struct Charge at line 1 column 4"},
    {"RecordNumber", locataire_roads, "12", "invalid type: integer `12`, expected struct Locataire",
     "invalid type: integer `12`, expected struct Locataire at line 1 column 2"},
    // The array form.
    {"BienOneElement", bien_roads, R"(["b"])",
     "invalid length 1, expected struct Bien with 10 elements",
     "invalid length 1, expected struct Bien with 10 elements at line 1 column 5"},
    {"ChargeDefaultsBeforeMontant", charge_roads, R"(["c","b"])",
     "invalid length 4, expected struct Charge with 5 elements",
     "invalid length 4, expected struct Charge with 5 elements at line 1 column 9"},
    {"PaiementEmptyArray", paiement_roads, "[]",
     "invalid length 0, expected struct Paiement with 7 elements",
     "invalid length 0, expected struct Paiement with 7 elements at line 1 column 2"},
    {"BienElevenElements", bien_roads, R"(["b","n","","","","",0,0,0,"",1])",
     "invalid length 11, expected fewer elements in array",
     "trailing characters at line 1 column 31"},
    {"BadElementBeforeMissing", charge_roads, R"(["c",2])",
     "invalid type: integer `2`, expected a string",
     "invalid type: integer `2`, expected a string at line 1 column 6"},
    // A key given twice: refused on the text road only, before its value is read.
    {"DuplicateSameValue", bien_roads, R"({"id":"b","nom":"A","nom":"A"})", "",
     "duplicate field `nom` at line 1 column 25"},
    {"DuplicateBadValue", bien_roads, R"({"id":"b","nom":"A","nom":[[[}})",
     "parse: expected value at line 1 column 30", "duplicate field `nom` at line 1 column 25"},
    // Accepted alike on both roads.
    {"OnlyRequired", bien_roads, R"({"nom":"T2","id":""})", "", ""},
    {"UnknownKeysOfAnyDepth", bien_roads,
     R"({"id":"b","x":[{"y":[1,{"z":null}]},"s",-1.5e3,true],"nom":"n","x":{},"Nom":1.5e3})", "",
     ""},
    {"ChargeFiveElements", charge_roads, R"(["c","b","taxe_fonciere","Taxe",812.5])", "", ""},
    {"PaiementExtremes", paiement_roads, R"({"mois":4294967295,"annee":-2147483648,)" PAIEMENT_REST,
     "", ""},
};

// Each instance is named after the case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, RecordRefusal, testing::ValuesIn(error_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
