/*
 * Reads contracts for display, either one by id or a list with its total. Each command takes the
 * lock, prepares its statement on the guarded connection and lets the shared row readers build the
 * contracts. The guard lives to the end of the function, so a list's count and its rows are read
 * under one hold of the lock. The lists count first, because the total also tells how many rows to
 * expect.
 */
#include "commands/contracts/read_commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "commands/contracts/contract_queries.h"

namespace dovrel {

namespace {

// One bound pattern serves all six tests through ?1. The alias c must be given to contracts by
// whichever query this is appended to.
constexpr std::string_view kSearchCondition =
    "WHERE c.vehicle_chassis_no LIKE ?1\n"
    "        OR c.seller_name LIKE ?1\n"
    "        OR c.buyer_name LIKE ?1\n"
    "        OR c.legal_owner_name LIKE ?1\n"
    "        OR c.seller_id_number LIKE ?1\n"
    "        OR c.buyer_id_number LIKE ?1";

// A count that cannot be run or read gives 0: the list is still worth returning.
int64_t count_or_zero(const db::Connection& conn, std::string_view sql,
                      std::initializer_list<db::Param> params) {
  return conn.query_i64(sql, params).value_or(0);
}

// A search answers at most this many contracts, the newest first.
constexpr int64_t kSearchLimit = 50;

}  // namespace

Result<Contract> get_contract(DbState& state, int64_t id) {
  auto guard = state.lock();
  if (!guard) return Error(lock_error(guard.error()));
  auto stmt = db::Statement::prepare(guard->conn(), kSingleContractQuery);
  if (!stmt) return Error(std::move(stmt.error()));
  return query_contract_row(*stmt, {id});
}

Result<ContractList> search_contracts(DbState& state, std::string_view query) {
  auto guard = state.lock();
  if (!guard) return Error(lock_error(guard.error()));
  const db::Connection& conn = guard->conn();
  // Not escaped: "%" and "_" in the query act as wildcards.
  const std::string pattern = fmt::format("%{}%", query);

  ContractList list;
  // Counts every match, without the limit: 120 matches give total 120 beside at most 50 contracts.
  list.total = count_or_zero(
      conn, fmt::format("SELECT COUNT(*) FROM contracts c {}", kSearchCondition), {pattern});

  // Only constants are formatted into the SQL; the search text is bound, so quotes in it cannot
  // change the statement.
  auto stmt =
      db::Statement::prepare(conn, fmt::format("{} {} ORDER BY c.id DESC LIMIT {}",
                                               kBaseContractQuery, kSearchCondition, kSearchLimit));
  if (!stmt) return Error(std::move(stmt.error()));
  if (auto bound = stmt->bind({pattern}); !bound) return Error(std::move(bound.error()));
  list.contracts = collect_contract_rows(
      *stmt, static_cast<size_t>(std::clamp<int64_t>(list.total, 0, kSearchLimit)));
  return list;
}

Result<ContractList> get_contracts_list(DbState& state, int64_t offset, int64_t limit) {
  auto guard = state.lock();
  if (!guard) return Error(lock_error(guard.error()));
  const db::Connection& conn = guard->conn();
  // SQLite takes a negative LIMIT as no limit at all, so the lower bound matters as much as the
  // upper one.
  limit = std::clamp<int64_t>(limit, 1, 100);
  offset = std::max<int64_t>(offset, 0);

  ContractList list;
  list.total = count_or_zero(conn, "SELECT COUNT(*) FROM contracts", {});

  auto stmt = db::Statement::prepare(
      conn, fmt::format("{} ORDER BY c.id DESC LIMIT ?1 OFFSET ?2", kBaseContractQuery));
  if (!stmt) return Error(std::move(stmt.error()));
  if (auto bound = stmt->bind({limit, offset}); !bound) return Error(std::move(bound.error()));
  // The count says how many rows the page will hold, unless a write came in between.
  const int64_t page_rows = std::clamp<int64_t>(list.total - offset, 0, limit);
  // With total 120, offset 100 and limit 50 this passes 20; an offset past the end, or a failed
  // count, passes 0.
  list.contracts = collect_contract_rows(*stmt, static_cast<size_t>(page_rows));
  return list;
}

}  // namespace dovrel
