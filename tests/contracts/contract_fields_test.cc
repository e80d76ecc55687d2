// The SQL texts are written out in full; these tests hold their column lists to the one
// table of the contract's fields, so that a field added to one and not the other is found.
#include "commands/contracts/contract_fields.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "commands/contracts/contract_queries.h"
#include "commands/contracts/database.h"
#include "commands/contracts/write_commands.h"

namespace dovrel {
namespace {

using Names = std::vector<std::string>;

// Every match of `pattern`'s first group in `text`, in order.
Names matches(std::string_view text, const std::string& pattern) {
  Names found;
  const std::string subject(text);
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(subject.begin(), subject.end(), re);
       it != std::sregex_iterator(); ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

// The part of `text` between the first `open` and the next `close` after it.
std::string_view between(std::string_view text, std::string_view open, std::string_view close) {
  const size_t start = text.find(open);
  if (start == std::string_view::npos) return {};
  const size_t end = text.find(close, start + open.size());
  return text.substr(start + open.size(), end - start - open.size());
}

Names columns() {
  Names names;
  for (const ContractField& field : kContractFields) names.emplace_back(field.column);
  return names;
}

Names entered() {
  Names names;
  for (const ContractField& field : kContractFields) {
    if (is_entered(field)) names.emplace_back(field.name);
  }
  return names;
}

// "?1", "?2", … "?n".
Names placeholders(int first, int last) {
  Names names;
  for (int i = first; i <= last; ++i) names.push_back("?" + std::to_string(i));
  return names;
}

// The one literal list of the record's fields, in their order, each with its column in the base
// query; everything else is held to the table.
TEST(ContractFields, TheTableHoldsTheRecordsFieldsInOrder) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"id", "id"},
      {"serial_number", "serial_number"},
      {"showroom_id", "showroom_id"},
      {"showroom_name", "name"},
      {"showroom_address", "address"},
      {"legal_owner_name", "legal_owner_name"},
      {"seller_name", "seller_name"},
      {"seller_id_number", "seller_id_number"},
      {"seller_id_issuing_place", "seller_id_issuing_place"},
      {"seller_phone", "seller_phone"},
      {"seller_address", "seller_address"},
      {"buyer_name", "buyer_name"},
      {"buyer_id_number", "buyer_id_number"},
      {"buyer_id_issuing_place", "buyer_id_issuing_place"},
      {"buyer_phone", "buyer_phone"},
      {"buyer_address", "buyer_address"},
      {"vehicle_registration_no", "vehicle_registration_no"},
      {"vehicle_category", "vehicle_category"},
      {"vehicle_type", "vehicle_type"},
      {"vehicle_model", "vehicle_model"},
      {"vehicle_color", "vehicle_color"},
      {"vehicle_engine_no", "vehicle_engine_no"},
      {"vehicle_chassis_no", "vehicle_chassis_no"},
      {"total_amount", "total_amount"},
      {"paid_amount", "paid_amount"},
      {"remaining_amount", "remaining_amount"},
      {"created_at", "created_at"},
      {"updated_at", "updated_at"},
  };
  std::vector<std::pair<std::string, std::string>> table;
  for (const ContractField& field : kContractFields) {
    table.emplace_back(field.name, field.column);
  }
  EXPECT_EQ(table, expected);
}

TEST(ContractFields, TheBaseQuerySelectsTheColumnsInFieldOrder) {
  const std::string_view select = between(kBaseContractQuery, "SELECT ", " FROM ");
  EXPECT_EQ(matches(select, R"([cs]\.(\w+))"), columns());
}

TEST(ContractFields, TheContractsTableHoldsTheFieldsNamedAfterTheirColumns) {
  Names own;  // the showroom's name and address are read from the join
  for (const ContractField& field : kContractFields) {
    if (field.name == field.column) own.emplace_back(field.name);
  }
  const std::string_view table =
      between(kSchemaBatch, "CREATE TABLE IF NOT EXISTS contracts (", "FOREIGN KEY");
  EXPECT_EQ(matches(table, R"(\n\s+(\w+) (?:INTEGER|TEXT|REAL))"), own);
}

TEST(ContractFields, TheInsertBindsTheSerialTheShowroomAndTheEnteredFields) {
  Names expected = {"serial_number", "showroom_id"};
  const Names typed = entered();
  expected.insert(expected.end(), typed.begin(), typed.end());
  EXPECT_EQ(matches(between(kInsertContract, "INSERT INTO contracts (", ")"), R"((\w+))"),
            expected);
  EXPECT_EQ(matches(between(kInsertContract, "VALUES (", ")"), R"((\?\d+))"), placeholders(1, 23));
}

TEST(ContractFields, TheUpdateBindsTheEnteredFieldsThenTheId) {
  const std::string_view set = between(kUpdateContract, "UPDATE contracts SET", "WHERE");
  EXPECT_EQ(matches(set, R"((\w+) = \?\d+)"), entered());
  EXPECT_EQ(matches(set, R"(\w+ = (\?\d+))"), placeholders(1, 21));
  EXPECT_EQ(matches(kUpdateContract, R"(WHERE id = (\?\d+))"), Names{"?22"});
}

}  // namespace
}  // namespace dovrel
