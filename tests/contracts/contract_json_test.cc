#include "commands/contracts/contract_json.h"
#include "support/contract_array.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

namespace dovrel {
namespace {

using nlohmann::json;

// What the contract form sends for a new contract: the 21 required fields.
json form_record() {
  return json::parse(R"({
    "legal_owner_name": "", "seller_name": "Ali", "seller_id_number": "S-1",
    "seller_id_issuing_place": "Baghdad", "seller_phone": "0770", "seller_address": "Karrada",
    "buyer_name": "Omar", "buyer_id_number": "B-2", "buyer_id_issuing_place": "Basra",
    "buyer_phone": "0780", "buyer_address": "Ashar", "vehicle_registration_no": "R-3",
    "vehicle_category": "private", "vehicle_type": "Toyota", "vehicle_model": "2020",
    "vehicle_color": "white", "vehicle_engine_no": "E-4", "vehicle_chassis_no": "C-5",
    "total_amount": 1500000, "paid_amount": 250.5, "remaining_amount": 1249499.5
  })");
}

Contract stored_record() {
  Contract c = deserialize_contract(form_record()).value();
  c.id = 7;
  c.serial_number = 3;
  c.showroom_id = 1;
  c.showroom_name = "معرض النور";
  c.showroom_address = "بغداد";
  c.created_at = "2024-05-01 10:00:00";
  c.updated_at = "2024-05-02 11:30:00";
  return c;
}

std::string written(const Contract& contract) {
  std::string out;
  serialize_contract(contract, out);
  return out;
}

TEST(ContractFieldVisitor, MatchesNamesByteForByte) {
  const std::pair<const char*, std::optional<int>> cases[] = {
      {"id", 1},
      {"serial_number", 2},
      {"showroom_address", 5},
      {"legal_owner_name", 6},
      {"vehicle_chassis_no", 23},
      {"total_amount", 24},
      {"remaining_amount", 26},
      {"updated_at", 28},
      {"serialNumber", std::nullopt},
      {"Seller_name", std::nullopt},
      {"ID", std::nullopt},
      {"seller_name ", std::nullopt},
      {"", std::nullopt},
      {"extra", std::nullopt},
  };
  for (const auto& [key, number] : cases) EXPECT_EQ(contract_field_visitor(key), number) << key;
}

TEST(ContractJson, FormRecordHasNoOptionalFieldsAndWritesThemAsNull) {
  const Contract c = deserialize_contract(form_record()).value();
  EXPECT_FALSE(c.id || c.serial_number || c.showroom_id || c.showroom_name || c.showroom_address ||
               c.created_at || c.updated_at);
  EXPECT_EQ(c.seller_name, "Ali");
  EXPECT_EQ(c.total_amount, 1500000.0);
  EXPECT_EQ(written(c),
            R"({"id":null,"serial_number":null,"showroom_id":null,"showroom_name":null,)"
            R"("showroom_address":null,"legal_owner_name":"","seller_name":"Ali",)"
            R"("seller_id_number":"S-1","seller_id_issuing_place":"Baghdad","seller_phone":"0770",)"
            R"("seller_address":"Karrada","buyer_name":"Omar","buyer_id_number":"B-2",)"
            R"("buyer_id_issuing_place":"Basra","buyer_phone":"0780","buyer_address":"Ashar",)"
            R"("vehicle_registration_no":"R-3","vehicle_category":"private",)"
            R"("vehicle_type":"Toyota","vehicle_model":"2020","vehicle_color":"white",)"
            R"("vehicle_engine_no":"E-4","vehicle_chassis_no":"C-5","total_amount":1500000.0,)"
            R"("paid_amount":250.5,"remaining_amount":1249499.5,"created_at":null,)"
            R"("updated_at":null})");
}

TEST(ContractJson, StoredRecordWritesAllMembersInFieldOrder) {
  EXPECT_EQ(written(stored_record()),
            R"({"id":7,"serial_number":3,"showroom_id":1,"showroom_name":"معرض النور",)"
            R"("showroom_address":"بغداد","legal_owner_name":"","seller_name":"Ali",)"
            R"("seller_id_number":"S-1","seller_id_issuing_place":"Baghdad","seller_phone":"0770",)"
            R"("seller_address":"Karrada","buyer_name":"Omar","buyer_id_number":"B-2",)"
            R"("buyer_id_issuing_place":"Basra","buyer_phone":"0780","buyer_address":"Ashar",)"
            R"("vehicle_registration_no":"R-3","vehicle_category":"private",)"
            R"("vehicle_type":"Toyota","vehicle_model":"2020","vehicle_color":"white",)"
            R"("vehicle_engine_no":"E-4","vehicle_chassis_no":"C-5","total_amount":1500000.0,)"
            R"("paid_amount":250.5,"remaining_amount":1249499.5,)"
            R"("created_at":"2024-05-01 10:00:00","updated_at":"2024-05-02 11:30:00"})");
}

struct ReadCase {
  const char* changes;             // members put over the form record
  std::vector<const char*> erase;  // members taken out of it
  const char* error;
};

TEST(ContractJson, ObjectReaderErrors) {
  const ReadCase cases[] = {
      {R"({"seller_name":null})", {}, "invalid type: null, expected a string"},
      {R"({"total_amount":null})", {}, "invalid type: null, expected f64"},
      {"{}", {"legal_owner_name", "total_amount"}, "missing field `legal_owner_name`"},
      {"{}", {"remaining_amount"}, "missing field `remaining_amount`"},
      // Of several missing fields the first in field order, not in key order.
      {"{}", {"buyer_name", "seller_phone"}, "missing field `seller_phone`"},
      // A wrong value goes before a missing field.
      {R"({"buyer_phone":5})", {"seller_name"}, "invalid type: integer `5`, expected a string"},
      {R"({"vehicle_type":1})",
       {"legal_owner_name"},
       "invalid type: integer `1`, expected a string"},
      // Keys are visited in byte order: buyer_phone before total_amount.
      {R"({"total_amount":"x","buyer_phone":5})",
       {},
       "invalid type: integer `5`, expected a string"},
      {R"({"id":12.5})", {}, "invalid type: floating point `12.5`, expected i64"},
      {R"({"id":3.0})", {}, "invalid type: floating point `3.0`, expected i64"},
      {R"({"id":9223372036854775808})",
       {},
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":"5"})", {}, R"(invalid type: string "5", expected i64)"},
      {R"({"id":"a\"b\\c\nd"})", {}, R"(invalid type: string "a\"b\\c\nd", expected i64)"},
      {R"({"serial_number":true})", {}, "invalid type: boolean `true`, expected i64"},
      {R"({"showroom_id":[1]})", {}, "invalid type: sequence, expected i64"},
      {R"({"showroom_id":{}})", {}, "invalid type: map, expected i64"},
      {R"({"seller_phone":123})", {}, "invalid type: integer `123`, expected a string"},
      {R"({"seller_phone":-7})", {}, "invalid type: integer `-7`, expected a string"},
      {R"({"showroom_name":5})", {}, "invalid type: integer `5`, expected a string"},
      {R"({"created_at":false})", {}, "invalid type: boolean `false`, expected a string"},
      {R"({"total_amount":"1500"})", {}, R"(invalid type: string "1500", expected f64)"},
      {R"({"paid_amount":[]})", {}, "invalid type: sequence, expected f64"},
  };
  for (const auto& c : cases) {
    json record = form_record();
    record.update(json::parse(c.changes));
    for (const char* key : c.erase) record.erase(key);
    auto result = deserialize_contract(record);
    ASSERT_FALSE(result.has_value()) << c.changes;
    EXPECT_EQ(result.error(), c.error) << c.changes;
  }
  EXPECT_EQ(deserialize_contract(json::object()).error(), "missing field `legal_owner_name`");
}

TEST(ContractJson, ObjectReaderAcceptsWhatTheRecordAllows) {
  json record = form_record();
  record.update(json::parse(R"({
    "id": null, "serial_number": 9223372036854775807, "showroom_id": -4, "showroom_name": null,
    "total_amount": 0, "paid_amount": -20, "remaining_amount": 18446744073709551615,
    "serialNumber": "x", "extra": [1, {"a": null}], "Seller_name": null, "ID": 1.5
  })"));
  const Contract c = deserialize_contract(record).value();
  EXPECT_FALSE(c.id.has_value());
  EXPECT_EQ(c.serial_number, INT64_MAX);
  EXPECT_EQ(c.showroom_id, -4);
  EXPECT_FALSE(c.showroom_name.has_value());
  EXPECT_EQ(c.seller_name, "Ali");
  EXPECT_EQ(c.total_amount, 0.0);
  EXPECT_EQ(c.paid_amount, -20.0);
  EXPECT_EQ(c.remaining_amount, 18446744073709551615.0);
}

json entry_value(const char* text) { return json::parse(text); }

TEST(ContractJson, MapReaderRefusesARepeatedKnownKey) {
  const json base = form_record();
  const json one = entry_value("1");
  const json two = entry_value("2");
  const json bad = entry_value(R"("x")");
  std::vector<ContractEntry> entries;
  for (auto it = base.begin(); it != base.end(); ++it) entries.push_back({it.key(), &*it});

  auto with = [&](std::vector<ContractEntry> extra) {
    std::vector<ContractEntry> all = entries;
    all.insert(all.end(), extra.begin(), extra.end());
    return visit_contract_map(all);
  };
  EXPECT_EQ(with({{"id", &one}, {"id", &two}}).error(), "duplicate field `id`");
  EXPECT_EQ(with({{"seller_name", &bad}}).error(), "duplicate field `seller_name`");
  // An unknown key may repeat; the first failure in visiting order wins.
  EXPECT_EQ(with({{"extra", &one}, {"extra", &two}}).value().id, std::nullopt);
  EXPECT_EQ(with({{"id", &bad}, {"id", &one}}).error(),
            R"(invalid type: string "x", expected i64)");

  // Entries are read in the order given: this is how the object reader's key order matters.
  const json five = entry_value("5");
  std::vector<ContractEntry> unsorted = {{"total_amount", &bad}, {"buyer_phone", &five}};
  EXPECT_EQ(visit_contract_map(unsorted).error(), R"(invalid type: string "x", expected f64)");
}

TEST(ContractJson, ArrayReaderReadsTheSameRecord) {
  const Contract stored = stored_record();
  const json object = json::parse(written(stored));
  json array = testing_support::contract_array(object);
  EXPECT_EQ(visit_contract_seq(array).value(), stored);
  EXPECT_EQ(deserialize_contract(object).value(), stored);

  json nulls = array;
  nulls[0] = nullptr;
  nulls[27] = nullptr;
  const Contract partial = visit_contract_seq(nulls).value();
  EXPECT_FALSE(partial.id || partial.updated_at);

  struct SeqCase {
    size_t length;
    const char* error;
  };
  for (const auto& c : {SeqCase{27, "invalid length 27, expected struct Contract with 28 elements"},
                        SeqCase{1, "invalid length 1, expected struct Contract with 28 elements"},
                        SeqCase{0, "invalid length 0, expected struct Contract with 28 elements"},
                        SeqCase{29, "invalid length 29, expected fewer elements in array"},
                        SeqCase{31, "invalid length 31, expected fewer elements in array"}}) {
    json sized = json::array();
    for (size_t i = 0; i < c.length; ++i) sized.push_back(i < 28 ? array[i] : json("extra"));
    EXPECT_EQ(visit_contract_seq(sized).error(), c.error) << c.length;
  }

  // A bad element is reported before the length.
  json ten(array.begin(), array.begin() + 10);
  ten[2] = "three";
  EXPECT_EQ(visit_contract_seq(ten).error(), R"(invalid type: string "three", expected i64)");
  json long_bad = array;
  long_bad.push_back(1);
  long_bad[23] = nullptr;
  EXPECT_EQ(visit_contract_seq(long_bad).error(), "invalid type: null, expected f64");
  json missing_optional(array.begin() + 1, array.end());
  EXPECT_EQ(visit_contract_seq(missing_optional).error(),
            R"(invalid type: string "معرض النور", expected i64)");
}

TEST(ContractJson, ContractExpectation) {
  EXPECT_EQ(contract_expecting(), "struct Contract");
  EXPECT_EQ(deserialize_contract(json()).error(), "invalid type: null, expected struct Contract");
  EXPECT_EQ(visit_contract_seq(json(true)).error(),
            "invalid type: boolean `true`, expected struct Contract");
}

TEST(ContractJson, WriterEscapesTextsAndLaysOutAmounts) {
  Contract c = stored_record();
  c.seller_name = "say \"hi\"\nnow";
  c.buyer_name = "أحمد";
  c.vehicle_model = "a\\b\x01/";
  c.total_amount = 0.0;
  c.paid_amount = 0.5;
  c.remaining_amount = 1e16;
  const std::string text = written(c);
  EXPECT_NE(text.find(R"("seller_name":"say \"hi\"\nnow")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("buyer_name":"أحمد")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("vehicle_model":"a\\b\u0001/")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("total_amount":0.0,"paid_amount":0.5,"remaining_amount":1e+16,)"),
            std::string::npos)
      << text;
  c.paid_amount = 0.000001;
  c.total_amount = -0.0;
  EXPECT_NE(written(c).find(R"("total_amount":-0.0,"paid_amount":1e-6,)"), std::string::npos);
}

TEST(ContractJson, NonFiniteAmountIsWrittenAsNullAndCannotBeReadBack) {
  Contract c = stored_record();
  c.paid_amount = std::nan("");
  c.remaining_amount = std::numeric_limits<double>::infinity();
  const std::string text = written(c);
  EXPECT_NE(text.find(R"("paid_amount":null,"remaining_amount":null,)"), std::string::npos);
  EXPECT_EQ(deserialize_contract(json::parse(text)).error(), "invalid type: null, expected f64");
}

TEST(ContractJson, WrittenRecordReadsBackEqual) {
  std::vector<Contract> records = {stored_record(), deserialize_contract(form_record()).value()};
  Contract odd = stored_record();
  odd.id = INT64_MIN;
  odd.serial_number = INT64_MAX;
  odd.showroom_id = 0;
  odd.showroom_name = "";
  odd.legal_owner_name = std::string("\0\x1f\x7f\"\\/\b\f\n\r\t", 11);
  odd.vehicle_color = "أبيض 🚗";
  odd.total_amount = 1.7976931348623157e308;
  odd.paid_amount = 5e-324;
  odd.remaining_amount = -0.1;
  records.push_back(odd);
  for (double amount : {0.0, -0.0, 1e16, 2.5e-6, 0.00001, 123456.789, 1.0 / 3.0}) {
    Contract c = stored_record();
    c.total_amount = amount;
    records.push_back(c);
  }
  for (const Contract& c : records) {
    const std::string text = written(c);
    const Contract back = deserialize_contract(json::parse(text)).value();
    EXPECT_EQ(back, c) << text;
    EXPECT_EQ(std::signbit(back.total_amount), std::signbit(c.total_amount)) << text;
  }
}

TEST(ContractJson, ContractListForm) {
  std::string empty;
  serialize_contract_list(ContractList{}, empty);
  EXPECT_EQ(empty, R"({"contracts":[],"total":0})");

  ContractList list{{stored_record(), deserialize_contract(form_record()).value()}, 57};
  std::string text;
  serialize_contract_list(list, text);
  EXPECT_EQ(text, R"({"contracts":[)" + written(list.contracts[0]) + "," +
                      written(list.contracts[1]) + R"(],"total":57})");
}

}  // namespace
}  // namespace dovrel
