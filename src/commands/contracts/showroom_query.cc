/*
 * Finds the current showroom by one shared query text, so that the id and the displayed details
 * follow the same rule.
 */
#include "commands/contracts/showroom_query.h"

#include <fmt/format.h>

namespace dovrel {

// The columns become part of the SQL text, since names cannot be bound as parameters; the callers
// here pass literals.
std::string current_showroom_query(std::string_view columns) {
  return fmt::format("SELECT {} FROM showrooms ORDER BY id DESC LIMIT 1", columns);
}

Result<int64_t> current_showroom_id(const db::Connection& conn) {
  return conn.query_i64(current_showroom_query("id"));
}

Result<std::optional<ShowroomInfo>> get_current_showroom(DbState& state) {
  auto guard = state.lock();
  if (!guard) return Error(lock_error(guard.error()));
  auto stmt = db::Statement::prepare(guard->conn(), current_showroom_query("name, address"));
  if (!stmt) return Error(std::move(stmt.error()));
  auto step = stmt->step();
  if (!step) return Error(std::move(step.error()));
  // An empty table is a successful, empty answer here, whereas current_showroom_id reports it as
  // an error.
  if (*step == db::Step::kDone) return std::optional<ShowroomInfo>();
  auto name = stmt->get_text(0);
  if (!name) return Error(std::move(name.error()));
  auto address = stmt->get_text(1);
  if (!address) return Error(std::move(address.error()));
  return std::optional<ShowroomInfo>(ShowroomInfo{std::move(*name), std::move(*address)});
}

}  // namespace dovrel
