// Helpers shared by the contract store tests: a temporary database directory, showroom and
// contract rows written straight through SQL, and sample records.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "commands/contracts/contract.h"
#include "commands/contracts/contract_fields.h"
#include "commands/contracts/database.h"
#include "commands/contracts/db_state.h"
#include "commands/contracts/write_commands.h"
#include "db/sqlite.h"
#include "support/must.h"
#include "support/sample_contract.h"
#include "support/temp_dir.h"

namespace dovrel::testing {

using TempDir = testing_support::TempDir;
using testing_support::must;
using testing_support::sample_contract;

inline void exec(db::Connection& conn, std::string_view sql) {
  auto status = conn.execute_script(sql);
  ASSERT_TRUE(status.has_value()) << status.error() << "\n" << sql;
}

// Opens `dir`/contracts.db and prepares it the way the start does.
inline db::Connection open_store(const std::filesystem::path& dir) {
  db::Connection conn = must(open_database(dir), "open_database");
  EXPECT_TRUE(init_program_database(conn).has_value());
  return conn;
}

// A `contracts` table as a file changed from outside might hold it: same columns, no types
// and no constraints, so a row can carry NULLs and values of any type. The schema batch then
// leaves it as it is. `constraints` is added to the table's definition.
inline db::Connection open_relaxed_store(const std::filesystem::path& dir,
                                         std::string_view constraints = "") {
  db::Connection conn = must(open_database(dir), "open_database");
  std::string table = "CREATE TABLE contracts (id INTEGER PRIMARY KEY AUTOINCREMENT";
  for (const ContractField& field : kContractFields) {
    // The showroom's name and address are the join's, not columns of this table.
    if (field.name != "id" && field.name == field.column) table += ", " + std::string(field.name);
  }
  exec(conn, table + std::string(constraints) + ")");
  EXPECT_TRUE(init_program_database(conn).has_value());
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

// Inserts `c` as a row of `showroom_id` with `serial` by the create command's own statement,
// without its seal; returns its id.
inline int64_t insert_contract_row(db::Connection& conn, int64_t showroom_id, int64_t serial,
                                   const Contract& c) {
  auto stmt = must(db::Statement::prepare(conn, kInsertContract), "prepare");
  std::vector<db::Param> params = {serial, showroom_id};
  auto add = [&](std::string_view, const auto& value) { params.emplace_back(value); };
  testing_support::for_each_entered(c, add, add);
  auto bound = stmt.bind(params);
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
