// The current showroom as the pages show it: the row of `showrooms` with the highest id.
#pragma once

#include <optional>
#include <string>

#include "commands/contracts/db_state.h"
#include "common/result.h"

namespace dovrel {

struct ShowroomInfo {
  std::string name;
  std::string address;

  bool operator==(const ShowroomInfo&) const = default;
};

// Read-only; holds the lock for its query like every contract command ("DB lock error: {}"
// when it is broken). Nothing when no showroom is registered; a database error is returned
// as its message.
Result<std::optional<ShowroomInfo>> get_current_showroom(DbState& state);

}  // namespace dovrel
