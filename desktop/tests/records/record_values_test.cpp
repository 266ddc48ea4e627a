// Records turned into JSON values, and read back from payloads and snapshot lists.
#include "lib/workspace/record_values.hpp"
#include "lib/workspace/state_text.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace workspace;

// The paiement has a negative year to show that annee keeps its sign through writing and reading.
const Bien bien{"b1",    "T2", "appartement", "1 rue Neuve", "Lyon",
                "69001", 45.0, 250000.0,      812.4,         "note"};
const Locataire locataire{"l1", "b1", "Léa", "lea@example.org", 650.0, 50.0, true};
const Paiement paiement{"p1", "b1", "l1", 6, -12, 700.0, "paye"};
const Charge charge{"c1", "b1", "copro", "Syndic", 1200.0};

// Members come out sorted by key, not in field order, and whole floats keep a ".0" such as 45.0.
TEST(RecordValues, MembersComeInKeyOrder) {
  EXPECT_EQ(json::write_compact(write_bien_value(bien)),
            R"({"adresse":"1 rue Neuve","code_postal":"69001","credit_mensualite":812.4,)"
            R"("id":"b1","nom":"T2","notes":"note","prix_achat":250000.0,"surface":45.0,)"
            R"("type_bien":"appartement","ville":"Lyon"})");
  EXPECT_EQ(json::write_compact(write_locataire_value(locataire)),
            R"({"actif":true,"bien_id":"b1","charges":50.0,"email":"lea@example.org",)"
            R"("id":"l1","loyer":650.0,"nom":"Léa"})");
  EXPECT_EQ(json::write_compact(write_paiement_value(paiement)),
            R"({"annee":-12,"bien_id":"b1","id":"p1","locataire_id":"l1","mois":6,)"
            R"("montant":700.0,"statut":"paye"})");
  EXPECT_EQ(
      json::write_compact(write_charge_value(charge)),
      R"({"bien_id":"b1","categorie":"copro","id":"c1","libelle":"Syndic","montant":1200.0})");
  EXPECT_EQ(json::write_compact(write_chat_turn_value({"orvelle", "Bonjour"})),
            R"({"role":"orvelle","text":"Bonjour"})");
}

// Infinity has no JSON number form, so the member is kept but holds null.
TEST(RecordValues, NonFiniteFloatsBecomeNull) {
  Bien odd = bien;
  odd.surface = std::numeric_limits<double>::infinity();
  const json::Value value = write_bien_value(odd);
  ASSERT_NE(value.find("surface"), nullptr);
  EXPECT_TRUE(value.find("surface")->is_null());
}

// What the value writer gives reads back as an equal record on both roads.
TEST(RecordValues, WrittenRecordsReadBackOnBothRoads) {
  // The payload readers take the value as it is, while the value readers are given a json::Value
  // by value, hence the explicit copy.
  const json::Value value = write_paiement_value(paiement);
  EXPECT_EQ(read_paiement_payload(value), paiement);
  EXPECT_EQ(read_paiement_value(json::Value(value)), paiement);
  EXPECT_EQ(read_bien_payload(write_bien_value(bien)), bien);
  EXPECT_EQ(read_locataire_value(write_locataire_value(locataire)), locataire);
  EXPECT_EQ(read_charge_payload(write_charge_value(charge)), charge);

  // The compact text is in key order, not the state-file order, and the file reader still reads it
  // back equal, since it accepts members in any order.
  const std::string text = json::write_compact(write_bien_value(bien));
  json::TextReader in(text);
  EXPECT_EQ(read_bien_file(in), bien);
}

// The integer 120 is accepted as the f64 120.0, and the absent string and float fields read as ""
// and 0. The parsed payload must compare equal afterwards, so the reader does not consume it.
TEST(RecordValues, PayloadReadingLeavesTheArgumentWhole) {
  const json::Value payload = *json::parse(R"({"id":"","nom":"Maison","surface":120})");
  const json::Value before = payload;
  auto read = read_bien_payload(payload);
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, (Bien{"", "Maison", "", "", "", "", 120.0, 0.0, 0.0, ""}));
  EXPECT_EQ(payload, before);
}

// json::parse keeps the last of two equal keys, unlike the state-file road, which refuses a
// repeated key.
TEST(RecordValues, RepeatedKeyInPayloadTextKeepsTheLastOne) {
  auto read = read_bien_payload(*json::parse(R"({"id":"b","nom":"A","nom":"B"})"));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(read->nom, "B");
}

// The first list fails on its third element, and no partial list is returned. In the good list the
// unknown "cashflow" member is ignored, and absent email, loyer, charges and actif read as "", 0,
// 0 and false.
TEST(SnapshotLists, AListIsReadWholeOrNotAtAll) {
  auto tenants = read_locataire_list_value(*json::parse(
      R"([{"id":"1","bien_id":"b","nom":"A","cashflow":12.5},["2","b","B"],{"id":"3","bien_id":"b"}])"));
  ASSERT_FALSE(tenants.has_value());
  EXPECT_EQ(tenants.error(), "missing field `nom`");

  auto good = read_locataire_list_value(*json::parse(
      R"([{"id":"1","bien_id":"b","nom":"A","cashflow":12.5},["2","b","B","",1,2,false]])"));
  ASSERT_TRUE(good.has_value()) << good.error();
  EXPECT_EQ(*good, (std::vector<Locataire>{{"1", "b", "A", "", 0.0, 0.0, false},
                                           {"2", "b", "B", "", 1.0, 2.0, false}}));

  auto empty = read_charge_list_value(json::Value(json::Array{}));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
}

// Every kind of value other than an array is refused with the same message for the bien and
// paiement lists. Each call gets its own copy of the value.
TEST(SnapshotLists, AnythingButAnArrayIsRefused) {
  const struct {
    json::Value value;
    const char* error;
  } cases[] = {
      {json::Object{}, "invalid type: map, expected a sequence"},
      {"biens", "invalid type: string \"biens\", expected a sequence"},
      {nullptr, "invalid type: null, expected a sequence"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_bien_list_value(json::Value(c.value)).error(), c.error);
    EXPECT_EQ(read_paiement_list_value(json::Value(c.value)).error(), c.error);
  }
}

}  // namespace
