// The one query that reads contracts, its mapping to `Contract`, and the query functions the
// contract commands share. All run on the state's connection while the caller holds its lock.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "commands/contracts/contract.h"
#include "common/result.h"
#include "db/sqlite.h"

namespace dovrel {

// 28 columns: a contract joined with its showroom (whose `name` and `address` are NULL when the
// showroom row is missing). Commands append their own clauses.
extern const std::string_view kBaseContractQuery;

// kBaseContractQuery followed by " WHERE c.id = ?1".
extern const std::string_view kSingleContractQuery;

// Maps the current row, finding each column by name. The first column that fails ends the
// mapping with that column's error.
Result<Contract> contract_from_row(const db::Statement& row);

// Binds `params`, steps once and maps the first row ("Query returned no rows" when there is
// none). The statement is reset before returning.
Result<Contract> query_contract_row(db::Statement& stmt, std::initializer_list<db::Param> params);

// Maps every row of an already bound statement, in order. Never fails: a row that cannot be
// mapped is left out, and a step error ends the list with what was collected. Resets `stmt`.
// `expected_rows` is the number of rows the caller expects, reserved at once so that the list
// does not move its records as it grows; more or fewer rows are still collected.
std::vector<Contract> collect_contract_rows(db::Statement& stmt, size_t expected_rows = 0);

}  // namespace dovrel
