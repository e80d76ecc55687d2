// The seal input as the two GROUP_CONCAT queries that define it give it: the reference that
// the row-by-row form is checked and measured against.
#pragma once

#include <string>
#include <string_view>

#include "db/sqlite.h"
#include "services/seal_input.h"
#include "support/raw_query.h"

namespace dovrel::testing {

// A failing query contributes nothing.
inline std::string seal_input_by_query(const db::Connection& conn) {
  return testing_support::raw_query(conn, kShowroomsSealSql).value_or("") +
         testing_support::raw_query(conn, kContractsSealSql).value_or("");
}

}  // namespace dovrel::testing
