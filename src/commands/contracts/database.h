// The contract database: its file, how it is opened, its schema and the seal table.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"
#include "db/sqlite.h"

namespace dovrel {

// Name of the database file inside the application-data directory.
inline constexpr std::string_view kDatabaseFileName = "contracts.db";

// Run at every start. Every statement creates only what is missing, so a second run changes
// nothing. The CREATE texts are kept by SQLite as written, so the layout is part of the schema.
extern const std::string_view kSchemaBatch;

// Creates the table that holds the one integrity seal row; run after the schema batch.
extern const std::string_view kSealTableScript;

// Opens (creating it when missing) `dir`/contracts.db read-write, with URI names and without
// SQLite's own mutex (the database state's lock serialises every use), then turns on extended
// result codes and a 5000 ms busy timeout. A failed open yields SQLite's error.
Result<db::Connection> open_database(const std::filesystem::path& dir);

// Runs kSchemaBatch; the first failing statement ends it with its error.
Status run_schema(db::Connection& conn);

// Runs kSealTableScript; the first failing statement ends it with its error.
Status run_seal_table_script(db::Connection& conn);

// Prepares a connection as every start does: runs kSchemaBatch, failing with
// "Failed to initialize database: " and the statement's error, then kSealTableScript, whose
// failure is ignored.
Status init_program_database(db::Connection& conn);

// The program's database in `dir`: open_database, then init_program_database. Fails with
// "Failed to open database: " and SQLite's error, or with init_program_database's error.
Result<db::Connection> open_program_database(const std::filesystem::path& dir);

}  // namespace dovrel
