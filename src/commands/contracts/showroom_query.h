// The current showroom: the row of `showrooms` with the highest id. Contracts are numbered
// and signed for it; the pages show it; the showroom tool prints it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/contracts/db_state.h"
#include "common/result.h"
#include "db/sqlite.h"

namespace dovrel {

// "SELECT {columns} FROM showrooms ORDER BY id DESC LIMIT 1": the one definition of which
// showroom is current, for every reader of it.
std::string current_showroom_query(std::string_view columns);

// The current showroom's id. No showroom fails with "Query returned no rows"; a database
// error with its message. The caller holds the connection's lock.
Result<int64_t> current_showroom_id(const db::Connection& conn);

struct ShowroomInfo {
  std::string name;
  std::string address;

  bool operator==(const ShowroomInfo&) const = default;
};

// Read-only; holds the lock for its query like every contract command (lock_error() when it
// is broken). Nothing when no showroom is registered; a database error is returned as its
// message.
Result<std::optional<ShowroomInfo>> get_current_showroom(DbState& state);

}  // namespace dovrel
