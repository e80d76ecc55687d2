// The one value of a single-row query, read through SQLite's C interface alone: a witness of
// what is stored that does not rely on the database layer the tests examine.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <string_view>

#include "common/result.h"
#include "db/sqlite.h"

namespace dovrel::testing_support {

// SQLite's text of the first column of the first row that `sql` yields on `conn` (a number in
// SQLite's own text form, NULL as "NULL"). Fails with SQLite's message when it refuses the
// query, or with "no row" when the query yields none. Only the connection's handle is taken
// from the database layer.
inline Result<std::string> raw_query(const db::Connection& conn, std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(conn.handle(), sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) !=
      SQLITE_OK) {
    return Error(sqlite3_errmsg(conn.handle()));
  }
  if (stmt == nullptr) return Error("no statement");
  Result<std::string> value = Error("no row");
  switch (sqlite3_step(stmt)) {
    case SQLITE_ROW:
      if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) {
        value = "NULL";
      } else {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        value = std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
      }
      break;
    case SQLITE_DONE:
      break;
    default:
      value = Error(sqlite3_errmsg(conn.handle()));
  }
  sqlite3_finalize(stmt);
  return value;
}

// raw_query's value for a test's expectation. A failure is recorded as one of the test's own
// and reads as its text in angle brackets ("<no row>"), which no stored value is taken for.
inline std::string raw_text(const db::Connection& conn, std::string_view sql) {
  auto value = raw_query(conn, sql);
  if (value) return std::move(*value);
  ADD_FAILURE() << sql << ": " << value.error();
  return "<" + value.error() + ">";
}

}  // namespace dovrel::testing_support
