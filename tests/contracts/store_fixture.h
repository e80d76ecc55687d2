// Helpers shared by the contract store tests: a temporary database directory, showroom and
// contract rows written straight through SQL, and sample records.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "commands/contracts/contract.h"
#include "commands/contracts/database.h"
#include "commands/contracts/db_state.h"
#include "commands/contracts/write_commands.h"
#include "db/sqlite.h"
#include "support/must.h"
#include "support/temp_dir.h"

namespace dovrel::testing {

using TempDir = testing_support::TempDir;
using testing_support::must;

inline void exec(db::Connection& conn, std::string_view sql) {
  auto status = conn.execute_script(sql);
  ASSERT_TRUE(status.has_value()) << status.error() << "\n" << sql;
}

// Opens `dir`/contracts.db the way the start does: schema, then the seal table.
inline db::Connection open_store(const std::filesystem::path& dir) {
  db::Connection conn = must(open_database(dir), "open_database");
  EXPECT_TRUE(run_schema(conn).has_value());
  EXPECT_TRUE(run_seal_table_script(conn).has_value());
  return conn;
}

// A `contracts` table as a file changed from outside might hold it: same columns, no types
// and no constraints, so a row can carry NULLs and values of any type. The schema batch then
// leaves it as it is. `constraints` is added to the table's definition.
inline db::Connection open_relaxed_store(const std::filesystem::path& dir,
                                         std::string_view constraints = "") {
  db::Connection conn = must(open_database(dir), "open_database");
  exec(conn,
       "CREATE TABLE contracts (id INTEGER PRIMARY KEY AUTOINCREMENT, serial_number, "
       "showroom_id, legal_owner_name, seller_name, seller_id_number, seller_id_issuing_place, "
       "seller_phone, seller_address, buyer_name, buyer_id_number, buyer_id_issuing_place, "
       "buyer_phone, buyer_address, vehicle_registration_no, vehicle_category, vehicle_type, "
       "vehicle_model, vehicle_color, vehicle_engine_no, vehicle_chassis_no, total_amount, "
       "paid_amount, remaining_amount, created_at, updated_at" +
           std::string(constraints) + ")");
  EXPECT_TRUE(run_schema(conn).has_value());
  EXPECT_TRUE(run_seal_table_script(conn).has_value());
  return conn;
}

inline int64_t add_showroom(db::Connection& conn, std::string_view hwid, std::string_view name,
                            std::string_view address) {
  auto stmt = must(db::Statement::prepare(
                       conn, "INSERT INTO showrooms (hwid, name, address) VALUES (?1, ?2, ?3)"),
                   "prepare");
  EXPECT_TRUE(stmt.bind({hwid, name, address}).has_value());
  EXPECT_EQ(stmt.step().value(), db::Step::kDone);
  return conn.last_insert_rowid();
}

// A record whose texts all carry `tag`, so that rows are told apart.
inline Contract sample_contract(std::string_view tag = "1") {
  auto text = [&](std::string_view field) { return std::string(field) + "-" + std::string(tag); };
  Contract c;
  c.legal_owner_name = text("owner");
  c.seller_name = text("seller");
  c.seller_id_number = text("sid");
  c.seller_id_issuing_place = text("splace");
  c.seller_phone = text("sphone");
  c.seller_address = text("saddr");
  c.buyer_name = text("buyer");
  c.buyer_id_number = text("bid");
  c.buyer_id_issuing_place = text("bplace");
  c.buyer_phone = text("bphone");
  c.buyer_address = text("baddr");
  c.vehicle_registration_no = text("reg");
  c.vehicle_category = "private";
  c.vehicle_type = text("type");
  c.vehicle_model = text("model");
  c.vehicle_color = text("color");
  c.vehicle_engine_no = text("engine");
  c.vehicle_chassis_no = text("chassis");
  c.total_amount = 1500000.0;
  c.paid_amount = 1000000.0;
  c.remaining_amount = 500000.0;
  return c;
}

// Inserts `c` as a row of `showroom_id` with `serial` by the create command's own statement,
// without its seal; returns its id.
inline int64_t insert_contract_row(db::Connection& conn, int64_t showroom_id, int64_t serial,
                                   const Contract& c) {
  auto stmt = must(db::Statement::prepare(conn, kInsertContract), "prepare");
  auto bound = stmt.bind({serial,
                          showroom_id,
                          c.legal_owner_name,
                          c.seller_name,
                          c.seller_id_number,
                          c.seller_id_issuing_place,
                          c.seller_phone,
                          c.seller_address,
                          c.buyer_name,
                          c.buyer_id_number,
                          c.buyer_id_issuing_place,
                          c.buyer_phone,
                          c.buyer_address,
                          c.vehicle_registration_no,
                          c.vehicle_category,
                          c.vehicle_type,
                          c.vehicle_model,
                          c.vehicle_color,
                          c.vehicle_engine_no,
                          c.vehicle_chassis_no,
                          c.total_amount,
                          c.paid_amount,
                          c.remaining_amount});
  EXPECT_TRUE(bound.has_value()) << bound.error();
  auto step = stmt.step();
  EXPECT_TRUE(step.has_value()) << step.error();
  return conn.last_insert_rowid();
}

// Marks the state's lock broken the way a failing command does: an exception escapes while
// the guard is held.
inline void break_lock(DbState& state) {
  try {
    auto guard = state.lock();
    ASSERT_TRUE(guard.has_value());
    throw std::runtime_error("command failed");
  } catch (const std::runtime_error&) {
  }
}

// Runs `fn` with the state's connection under its lock.
template <class Fn>
void with_conn(DbState& state, Fn fn) {
  auto guard = state.lock();
  ASSERT_TRUE(guard.has_value()) << guard.error();
  fn(guard->conn());
}

}  // namespace dovrel::testing
