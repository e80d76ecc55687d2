#include "commands/contracts/contract_queries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <vector>

#include "commands/contracts/contract_fields.h"
#include "store_fixture.h"

namespace dovrel {
namespace {

using testing::add_showroom;
using testing::exec;
using testing::insert_contract_row;
using testing::must;
using testing::open_relaxed_store;
using testing::open_store;
using testing::sample_contract;
using testing::TempDir;

// The base query's columns, in field order.
const std::vector<std::string> kColumnNames = [] {
  std::vector<std::string> names;
  for (const ContractField& field : kContractFields) names.emplace_back(field.column);
  return names;
}();

db::Statement prepare(const db::Connection& conn, std::string_view sql) {
  return must(db::Statement::prepare(conn, sql), sql);
}

std::vector<int64_t> ids_of(const std::vector<Contract>& contracts) {
  std::vector<int64_t> ids;
  for (const Contract& c : contracts) ids.push_back(c.id.value_or(-1));
  return ids;
}

class ContractQueries : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(ContractQueries, BaseQueryLayoutAndColumns) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(kBaseContractQuery)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "SELECT c.id, c.serial_number, c.showroom_id, s.name, s.address,");
  for (size_t i = 1; i < 7; ++i) {
    EXPECT_EQ(lines[i].find_first_not_of(' '), 4u) << lines[i];
  }
  EXPECT_EQ(lines[7], " FROM contracts c LEFT JOIN showrooms s ON s.id = c.showroom_id");
  EXPECT_EQ(kSingleContractQuery, std::string(kBaseContractQuery) + " WHERE c.id = ?1");

  db::Connection conn = open_store(dir_.path());
  db::Statement stmt = prepare(conn, kBaseContractQuery);
  std::vector<std::string> names;
  for (int i = 0; i < stmt.column_count(); ++i) names.push_back(stmt.column_name(i));
  EXPECT_EQ(names, kColumnNames);
}

TEST_F(ContractQueries, ReadsTheStoredContractWithItsShowroom) {
  db::Connection conn = open_store(dir_.path());
  const int64_t showroom = add_showroom(conn, "hw", "معرض النور", "بغداد");
  const Contract in = sample_contract("x");
  const int64_t id = insert_contract_row(conn, showroom, 3, in);

  db::Statement stmt = prepare(conn, kSingleContractQuery);
  auto out = query_contract_row(stmt, {id});
  ASSERT_TRUE(out.has_value()) << out.error();
  Contract expected = in;
  expected.id = id;
  expected.serial_number = 3;
  expected.showroom_id = showroom;
  expected.showroom_name = "معرض النور";
  expected.showroom_address = "بغداد";
  ASSERT_TRUE(out->created_at.has_value());
  EXPECT_EQ(out->created_at->size(), 19u);  // "YYYY-MM-DD HH:MM:SS"
  expected.created_at = out->created_at;
  expected.updated_at = out->created_at;
  EXPECT_EQ(*out, expected);
}

// Columns are taken by name, not by position, and their case does not matter.
TEST_F(ContractQueries, ColumnsAreFoundByName) {
  db::Connection conn = open_store(dir_.path());
  const int64_t showroom = add_showroom(conn, "hw", "Name", "Address");
  const int64_t id = insert_contract_row(conn, showroom, 1, sample_contract());
  std::string reversed;
  for (auto it = kColumnNames.rbegin(); it != kColumnNames.rend(); ++it) {
    std::string upper = *it;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    reversed += (reversed.empty() ? "" : ", ") + upper;
  }
  db::Statement by_name =
      prepare(conn, "SELECT " + reversed + " FROM (" + std::string(kSingleContractQuery) + ")");
  db::Statement direct = prepare(conn, kSingleContractQuery);
  auto a = query_contract_row(by_name, {id});
  auto b = query_contract_row(direct, {id});
  ASSERT_TRUE(a.has_value()) << a.error();
  EXPECT_EQ(*a, *b);

  // Of two columns with the same name, the first is taken.
  const std::string inner = "(" + std::string(kSingleContractQuery) + ") q";
  db::Statement later = prepare(conn, "SELECT q.*, 'later' AS SELLER_NAME FROM " + inner);
  EXPECT_EQ(query_contract_row(later, {id})->seller_name, b->seller_name);
  db::Statement earlier = prepare(conn, "SELECT 'first' AS Seller_Name, q.* FROM " + inner);
  EXPECT_EQ(query_contract_row(earlier, {id})->seller_name, "first");

  db::Statement missing = prepare(conn, "SELECT 1 AS id, 2 AS serial_number");
  EXPECT_EQ(query_contract_row(missing, {}).error(), "Invalid column name: showroom_id");
  // A wrong value in an earlier column is reported before a missing later one.
  db::Statement wrong_first = prepare(conn, "SELECT 'x' AS id");
  EXPECT_EQ(query_contract_row(wrong_first, {}).error(),
            "Invalid column type Text at index: 0, name: id");
}

// Rows as a file changed from outside may hold them: `update` is applied to the row.
struct MappingCase {
  const char* update;
  const char* error;  // nullptr: the row maps
};

class RowMapping : public ::testing::TestWithParam<MappingCase> {};

TEST_P(RowMapping, ReportsTheFirstColumnThatFails) {
  TempDir dir;
  db::Connection conn = open_relaxed_store(dir.path());
  const int64_t showroom = add_showroom(conn, "hw", "Name", "Address");
  const int64_t id = insert_contract_row(conn, showroom, 1, sample_contract());
  exec(conn, std::string("UPDATE contracts SET ") + GetParam().update);
  db::Statement stmt = prepare(conn, kSingleContractQuery);
  auto contract = query_contract_row(stmt, {id});
  if (GetParam().error == nullptr) {
    EXPECT_TRUE(contract.has_value()) << contract.error();
  } else {
    ASSERT_FALSE(contract.has_value());
    EXPECT_EQ(contract.error(), GetParam().error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Columns, RowMapping,
    ::testing::Values(
        MappingCase{"seller_name = NULL",
                    "Invalid column type Null at index: 6, name: seller_name"},
        MappingCase{"serial_number = NULL",
                    "Invalid column type Null at index: 1, name: serial_number"},
        MappingCase{"serial_number = 2.5",
                    "Invalid column type Real at index: 1, name: serial_number"},
        MappingCase{"showroom_id = 'x'", "Invalid column type Text at index: 2, name: showroom_id"},
        MappingCase{"total_amount = 'abc'",
                    "Invalid column type Text at index: 23, name: total_amount"},
        MappingCase{"remaining_amount = NULL",
                    "Invalid column type Null at index: 25, name: remaining_amount"},
        MappingCase{"created_at = 5", "Invalid column type Integer at index: 26, name: created_at"},
        MappingCase{"vehicle_chassis_no = X'41'",
                    "Invalid column type Blob at index: 22, name: vehicle_chassis_no"},
        MappingCase{"buyer_name = CAST(X'FF' AS TEXT)",
                    "Conversion error from type Text at index: 11, invalid utf-8 sequence of 1 "
                    "bytes from index 0"},
        MappingCase{"vehicle_color = NULL, seller_phone = 7",
                    "Invalid column type Integer at index: 9, name: seller_phone"},
        MappingCase{"created_at = NULL, updated_at = NULL, total_amount = 5", nullptr},
        MappingCase{"legal_owner_name = ''", nullptr}));

TEST_F(ContractQueries, IntegerAmountAndMissingTimesAndShowroom) {
  db::Connection conn = open_relaxed_store(dir_.path());
  const int64_t showroom = add_showroom(conn, "hw", "Name", "Address");
  const int64_t id = insert_contract_row(conn, showroom, 1, sample_contract());
  exec(conn,
       "UPDATE contracts SET total_amount = 5, paid_amount = -2, created_at = NULL, "
       "updated_at = NULL, showroom_id = 42");
  db::Statement stmt = prepare(conn, kSingleContractQuery);
  auto contract = query_contract_row(stmt, {id});
  ASSERT_TRUE(contract.has_value()) << contract.error();
  EXPECT_EQ(contract->total_amount, 5.0);
  EXPECT_EQ(contract->paid_amount, -2.0);
  EXPECT_EQ(contract->showroom_id, 42);
  EXPECT_EQ(contract->showroom_name, std::nullopt);
  EXPECT_EQ(contract->showroom_address, std::nullopt);
  EXPECT_EQ(contract->created_at, std::nullopt);
  EXPECT_EQ(contract->updated_at, std::nullopt);
}

TEST_F(ContractQueries, SingleRowTakesTheFirstAndResetsEveryTime) {
  db::Connection conn = open_store(dir_.path());
  const int64_t showroom = add_showroom(conn, "hw", "Name", "Address");
  for (int i = 1; i <= 3; ++i) insert_contract_row(conn, showroom, i, sample_contract());

  db::Statement many = prepare(conn, std::string(kBaseContractQuery) + " ORDER BY c.id DESC");
  EXPECT_EQ(query_contract_row(many, {})->id, 3);

  db::Statement single = prepare(conn, kSingleContractQuery);
  EXPECT_EQ(query_contract_row(single, {int64_t{99}}).error(), "Query returned no rows");
  EXPECT_EQ(query_contract_row(single, {int64_t{2}})->id, 2);  // reset after the miss
  EXPECT_EQ(query_contract_row(single, {int64_t{1}})->id, 1);  // and after a hit
  EXPECT_EQ(query_contract_row(single, {}).error(),
            "Wrong number of parameters passed to query. Got 0, needed 1");
}

TEST_F(ContractQueries, CollectDropsUnreadableRowsInOrder) {
  db::Connection conn = open_relaxed_store(dir_.path());
  const int64_t showroom = add_showroom(conn, "hw", "Name", "Address");
  for (int i = 1; i <= 5; ++i) insert_contract_row(conn, showroom, i, sample_contract());
  exec(conn, "UPDATE contracts SET seller_name = NULL WHERE id = 2");
  exec(conn, "UPDATE contracts SET total_amount = 'x' WHERE id = 4");

  db::Statement stmt = prepare(conn, std::string(kBaseContractQuery) + " ORDER BY c.id");
  EXPECT_EQ(ids_of(collect_contract_rows(stmt)), (std::vector<int64_t>{1, 3, 5}));
  // Reset when done: the statement runs again from the start.
  EXPECT_EQ(ids_of(collect_contract_rows(stmt)), (std::vector<int64_t>{1, 3, 5}));
}

TEST_F(ContractQueries, CollectStopsQuietlyAtAStepError) {
  db::Connection conn = open_store(dir_.path());
  const int64_t showroom = add_showroom(conn, "hw", "Name", "Address");
  for (int i = 1; i <= 5; ++i) insert_contract_row(conn, showroom, i, sample_contract());
  // abs() of the smallest integer overflows, failing the step on the third row.
  db::Statement stmt =
      prepare(conn, std::string(kBaseContractQuery) +
                        " WHERE CASE WHEN c.id >= 3 THEN abs(-9223372036854775807 - 1) ELSE 1 END"
                        " ORDER BY c.id");
  EXPECT_EQ(ids_of(collect_contract_rows(stmt)), (std::vector<int64_t>{1, 2}));
}

TEST_F(ContractQueries, CollectOfNoRowsIsEmpty) {
  db::Connection conn = open_store(dir_.path());
  db::Statement stmt = prepare(conn, kBaseContractQuery);
  EXPECT_TRUE(collect_contract_rows(stmt).empty());
}

}  // namespace
}  // namespace dovrel
