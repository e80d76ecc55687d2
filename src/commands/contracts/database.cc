/*
 * Opens the SQLite database in a given directory and prepares its tables. open_program_database
 * runs the whole sequence: open_database sets up the connection, then init_program_database runs
 * the schema batch and the seal table script on it. A failed open or schema ends the sequence with
 * an error, while a failed seal table does not. The scripts run at each such open, so their
 * statements have to tolerate tables that already exist.
 */
#include "commands/contracts/database.h"

#include <fmt/format.h>

namespace dovrel {

const std::string_view kSchemaBatch =
    "PRAGMA journal_mode=WAL;\n"
    "                 PRAGMA foreign_keys=ON;\n"
    "\n"
    "                 CREATE TABLE IF NOT EXISTS showrooms (\n"
    "                     id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "                     hwid TEXT UNIQUE NOT NULL,\n"
    "                     name TEXT NOT NULL,\n"
    "                     address TEXT NOT NULL,\n"
    "                     created_at TEXT NOT NULL DEFAULT (datetime('now'))\n"
    "                 );\n"
    "\n"
    "                 CREATE TABLE IF NOT EXISTS contracts (\n"
    "                     id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
    "                     serial_number INTEGER NOT NULL,\n"
    "                     showroom_id INTEGER NOT NULL,\n"
    "                     legal_owner_name TEXT NOT NULL DEFAULT '',\n"
    "                     seller_name TEXT NOT NULL,\n"
    "                     seller_id_number TEXT NOT NULL,\n"
    "                     seller_id_issuing_place TEXT NOT NULL,\n"
    "                     seller_phone TEXT NOT NULL,\n"
    "                     seller_address TEXT NOT NULL,\n"
    "                     buyer_name TEXT NOT NULL,\n"
    "                     buyer_id_number TEXT NOT NULL,\n"
    "                     buyer_id_issuing_place TEXT NOT NULL,\n"
    "                     buyer_phone TEXT NOT NULL,\n"
    "                     buyer_address TEXT NOT NULL,\n"
    "                     vehicle_registration_no TEXT NOT NULL,\n"
    "                     vehicle_category TEXT NOT NULL,\n"
    "                     vehicle_type TEXT NOT NULL,\n"
    "                     vehicle_model TEXT NOT NULL,\n"
    "                     vehicle_color TEXT NOT NULL,\n"
    "                     vehicle_engine_no TEXT NOT NULL,\n"
    "                     vehicle_chassis_no TEXT NOT NULL,\n"
    "                     total_amount REAL NOT NULL DEFAULT 0,\n"
    "                     paid_amount REAL NOT NULL DEFAULT 0,\n"
    "                     remaining_amount REAL NOT NULL DEFAULT 0,\n"
    "                     created_at TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "                     updated_at TEXT NOT NULL DEFAULT (datetime('now')),\n"
    "                     FOREIGN KEY (showroom_id) REFERENCES showrooms(id)\n"
    "                 );\n"
    "\n"
    "                 CREATE INDEX IF NOT EXISTS idx_contracts_chassis ON "
    "contracts(vehicle_chassis_no);\n"
    "                 CREATE INDEX IF NOT EXISTS idx_contracts_seller ON contracts(seller_name);\n"
    "                 CREATE INDEX IF NOT EXISTS idx_contracts_buyer ON contracts(buyer_name);\n"
    "                 CREATE INDEX IF NOT EXISTS idx_contracts_serial ON "
    "contracts(serial_number, showroom_id);\n"
    "                 CREATE INDEX IF NOT EXISTS idx_contracts_showroom ON contracts(showroom_id);";

// The CHECK on the primary key limits the table to a single row: a second row with id 1 breaks the
// key, and one with id 2 breaks the check.
const std::string_view kSealTableScript =
    "CREATE TABLE IF NOT EXISTS db_integrity (\n"
    "            id INTEGER PRIMARY KEY CHECK (id = 1),\n"
    "            hash TEXT NOT NULL,\n"
    "            tamper_count INTEGER NOT NULL DEFAULT 0,\n"
    "            updated_at TEXT NOT NULL DEFAULT (datetime('now'))\n"
    "        );";

Result<db::Connection> open_database(const std::filesystem::path& dir) {
  // CREATE makes a missing file but not a missing directory, so `dir` must exist. NOMUTEX means
  // SQLite does not serialize calls on this connection; callers must keep two threads from using
  // it at once.
  constexpr int kFlags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  auto conn = db::Connection::open(dir / kDatabaseFileName, kFlags);
  if (!conn) return conn;
  // Errors then carry the precise cause, for example 2067 for a UNIQUE violation where the basic
  // code is 19 for any constraint.
  conn->use_extended_result_codes();
  // Milliseconds: a statement that meets another connection's lock retries for about five seconds
  // before failing as busy. It is set before the schema runs, since that may itself need locks.
  conn->set_busy_timeout(5000);
  return conn;
}

Status run_schema(db::Connection& conn) { return conn.execute_script(kSchemaBatch); }

Status run_seal_table_script(db::Connection& conn) { return conn.execute_script(kSealTableScript); }

Status init_program_database(db::Connection& conn) {
  // Comes first because its failure is fatal, and returning here leaves the seal table script
  // unrun.
  if (auto schema = run_schema(conn); !schema) {
    return Error(fmt::format("Failed to initialize database: {}", schema.error()));
  }
  // Optional: without the table the contracts still read, and the seal check, finding no seal,
  // lets the start go on.
  (void)run_seal_table_script(conn);
  return {};
}

Result<db::Connection> open_program_database(const std::filesystem::path& dir) {
  auto conn = open_database(dir);
  if (!conn) return Error(fmt::format("Failed to open database: {}", conn.error()));
  // Passed on without a further prefix, as init_program_database has already added "Failed to
  // initialize database"; the open error above gets its own.
  if (auto ready = init_program_database(*conn); !ready) return Error(std::move(ready.error()));
  return conn;
}

}  // namespace dovrel
