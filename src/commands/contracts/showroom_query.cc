#include "commands/contracts/showroom_query.h"

#include <fmt/format.h>

#include "db/sqlite.h"

namespace dovrel {

Result<std::optional<ShowroomInfo>> get_current_showroom(DbState& state) {
  auto guard = state.lock();
  if (!guard) return Error(fmt::format("DB lock error: {}", guard.error()));
  auto stmt = db::Statement::prepare(
      guard->conn(), "SELECT name, address FROM showrooms ORDER BY id DESC LIMIT 1");
  if (!stmt) return Error(std::move(stmt.error()));
  auto step = stmt->step();
  if (!step) return Error(std::move(step.error()));
  if (*step == db::Step::kDone) return std::optional<ShowroomInfo>();
  auto name = stmt->get_text(0);
  if (!name) return Error(std::move(name.error()));
  auto address = stmt->get_text(1);
  if (!address) return Error(std::move(address.error()));
  return std::optional<ShowroomInfo>(ShowroomInfo{std::move(*name), std::move(*address)});
}

}  // namespace dovrel
