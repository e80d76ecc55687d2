// The seal input as the two GROUP_CONCAT queries that define it give it: the reference that
// the row-by-row form is checked and measured against.
#pragma once

#include <string>
#include <string_view>

#include "db/sqlite.h"
#include "services/seal_input.h"

namespace dovrel::testing {

// The text of a single-row query's one value as SQLite gives it, or nothing when it fails.
inline std::string single_text(const db::Connection& conn, std::string_view sql) {
  auto stmt = db::Statement::prepare(conn, sql);
  if (!stmt) return {};
  auto step = stmt->step();
  if (!step || *step != db::Step::kRow) return {};
  return std::string(stmt->text_value(0));
}

// A failing query contributes nothing.
inline std::string seal_input_by_query(const db::Connection& conn) {
  return single_text(conn, kShowroomsSealSql) + single_text(conn, kContractsSealSql);
}

}  // namespace dovrel::testing
