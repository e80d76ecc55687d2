#include "commands/contracts/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <sstream>
#include <vector>

#include "store_fixture.h"
#include "support/raw_query.h"

namespace dovrel {
namespace {

using testing::add_showroom;
using testing::exec;
using testing::insert_contract_row;
using testing::must;
using testing::open_store;
using testing::sample_contract;
using testing::TempDir;
using testing_support::raw_text;

// name -> stored CREATE text, for every table and index the schema makes.
std::map<std::string, std::string> stored_schema(const db::Connection& conn) {
  auto stmt =
      must(db::Statement::prepare(
               conn, "SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name"),
           "prepare");
  std::map<std::string, std::string> out;
  while (stmt.step().value() == db::Step::kRow)
    out[stmt.get_text(0).value()] = stmt.get_text(1).value();
  return out;
}

int64_t int_of(const db::Connection& conn, std::string_view sql) {
  auto stmt = must(db::Statement::prepare(conn, sql), sql);
  EXPECT_EQ(stmt.step().value(), db::Step::kRow);
  return stmt.get_i64(0).value_or(-1);
}

const std::map<std::string, std::string> kExpectedSchema = {
    {"showrooms", R"(CREATE TABLE showrooms (
                     id INTEGER PRIMARY KEY AUTOINCREMENT,
                     hwid TEXT UNIQUE NOT NULL,
                     name TEXT NOT NULL,
                     address TEXT NOT NULL,
                     created_at TEXT NOT NULL DEFAULT (datetime('now'))
                 ))"},
    {"contracts", R"(CREATE TABLE contracts (
                     id INTEGER PRIMARY KEY AUTOINCREMENT,
                     serial_number INTEGER NOT NULL,
                     showroom_id INTEGER NOT NULL,
                     legal_owner_name TEXT NOT NULL DEFAULT '',
                     seller_name TEXT NOT NULL,
                     seller_id_number TEXT NOT NULL,
                     seller_id_issuing_place TEXT NOT NULL,
                     seller_phone TEXT NOT NULL,
                     seller_address TEXT NOT NULL,
                     buyer_name TEXT NOT NULL,
                     buyer_id_number TEXT NOT NULL,
                     buyer_id_issuing_place TEXT NOT NULL,
                     buyer_phone TEXT NOT NULL,
                     buyer_address TEXT NOT NULL,
                     vehicle_registration_no TEXT NOT NULL,
                     vehicle_category TEXT NOT NULL,
                     vehicle_type TEXT NOT NULL,
                     vehicle_model TEXT NOT NULL,
                     vehicle_color TEXT NOT NULL,
                     vehicle_engine_no TEXT NOT NULL,
                     vehicle_chassis_no TEXT NOT NULL,
                     total_amount REAL NOT NULL DEFAULT 0,
                     paid_amount REAL NOT NULL DEFAULT 0,
                     remaining_amount REAL NOT NULL DEFAULT 0,
                     created_at TEXT NOT NULL DEFAULT (datetime('now')),
                     updated_at TEXT NOT NULL DEFAULT (datetime('now')),
                     FOREIGN KEY (showroom_id) REFERENCES showrooms(id)
                 ))"},
    {"idx_contracts_chassis",
     "CREATE INDEX idx_contracts_chassis ON contracts(vehicle_chassis_no)"},
    {"idx_contracts_seller", "CREATE INDEX idx_contracts_seller ON contracts(seller_name)"},
    {"idx_contracts_buyer", "CREATE INDEX idx_contracts_buyer ON contracts(buyer_name)"},
    {"idx_contracts_serial",
     "CREATE INDEX idx_contracts_serial ON contracts(serial_number, showroom_id)"},
    {"idx_contracts_showroom", "CREATE INDEX idx_contracts_showroom ON contracts(showroom_id)"},
    {"db_integrity", R"(CREATE TABLE db_integrity (
            id INTEGER PRIMARY KEY CHECK (id = 1),
            hash TEXT NOT NULL,
            tamper_count INTEGER NOT NULL DEFAULT 0,
            updated_at TEXT NOT NULL DEFAULT (datetime('now'))
        ))"},
    {"sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
};

TEST(Database, StoresTheCreateTextsAsWritten) {
  TempDir dir;
  db::Connection conn = open_store(dir.path());
  EXPECT_EQ(stored_schema(conn), kExpectedSchema);
  EXPECT_EQ(raw_text(conn, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(int_of(conn, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(int_of(conn, "PRAGMA busy_timeout"), 5000);
}

// The parts of the layout that SQLite does not keep: the pragmas, blank lines and the end.
TEST(Database, BatchLayout) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(kSchemaBatch)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "PRAGMA journal_mode=WAL;");
  EXPECT_EQ(lines[1], std::string(17, ' ') + "PRAGMA foreign_keys=ON;");
  EXPECT_EQ(lines[2], "");
  int blank = 0;
  for (const std::string& line : lines) blank += line.empty();
  EXPECT_EQ(blank, 3);
  EXPECT_EQ(lines.back(),
            std::string(17, ' ') +
                "CREATE INDEX IF NOT EXISTS idx_contracts_showroom ON contracts(showroom_id);");
  EXPECT_NE(kSchemaBatch.back(), '\n');
  EXPECT_EQ(kSealTableScript.substr(kSealTableScript.size() - 11), "\n        );");
}

TEST(Database, SecondStartChangesNothing) {
  TempDir dir;
  std::map<std::string, std::string> schema;
  {
    db::Connection conn = open_store(dir.path());
    const int64_t showroom = add_showroom(conn, "hw-1", "Showroom", "Street 1");
    insert_contract_row(conn, showroom, 1, sample_contract("a"));
    insert_contract_row(conn, showroom, 2, sample_contract("b"));
    exec(conn, "INSERT INTO db_integrity (id, hash) VALUES (1, 'seal')");
    schema = stored_schema(conn);
  }
  db::Connection conn = open_store(dir.path());
  EXPECT_EQ(stored_schema(conn), schema);
  EXPECT_EQ(int_of(conn, "SELECT COUNT(*) FROM showrooms"), 1);
  EXPECT_EQ(raw_text(conn, "SELECT group_concat(seller_name) FROM contracts"), "seller-a,seller-b");
  EXPECT_EQ(raw_text(conn, "SELECT hash FROM db_integrity"), "seal");
}

TEST(Database, ForeignKeyIsEnforced) {
  TempDir dir;
  db::Connection conn = open_store(dir.path());
  auto status = conn.execute_script(
      "INSERT INTO contracts (serial_number, showroom_id, seller_name, seller_id_number, "
      "seller_id_issuing_place, seller_phone, seller_address, buyer_name, buyer_id_number, "
      "buyer_id_issuing_place, buyer_phone, buyer_address, vehicle_registration_no, "
      "vehicle_category, vehicle_type, vehicle_model, vehicle_color, vehicle_engine_no, "
      "vehicle_chassis_no) VALUES (1, 99, '', '', '', '', '', '', '', '', '', '', '', '', '', "
      "'', '', '', '')");
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error(), "FOREIGN KEY constraint failed");
  // Extended result codes are on: the plain error code names the kind of constraint.
  EXPECT_EQ(sqlite3_errcode(conn.handle()), SQLITE_CONSTRAINT_FOREIGNKEY);
  EXPECT_EQ(int_of(conn, "SELECT COUNT(*) FROM contracts"), 0);
}

TEST(Database, SerialsAreNotUniqueAndIdsAreNeverReused) {
  TempDir dir;
  db::Connection conn = open_store(dir.path());
  const int64_t showroom = add_showroom(conn, "hw-1", "Showroom", "Street 1");
  insert_contract_row(conn, showroom, 7, sample_contract("a"));
  const int64_t newest = insert_contract_row(conn, showroom, 7, sample_contract("b"));
  EXPECT_EQ(int_of(conn, "SELECT COUNT(*) FROM contracts WHERE serial_number = 7"), 2);
  exec(conn, "DELETE FROM contracts WHERE id = " + std::to_string(newest));
  EXPECT_GT(insert_contract_row(conn, showroom, 8, sample_contract("c")), newest);
}

TEST(Database, OpenFailureYieldsTheDatabaseError) {
  TempDir dir;
  auto conn = open_database(dir.path() / "missing-folder");
  ASSERT_FALSE(conn.has_value());
  EXPECT_EQ(conn.error(), "unable to open database file");
}

}  // namespace
}  // namespace dovrel
