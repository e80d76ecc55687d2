// Entering this computer's showroom, which no command of the program writes.
//
// The showroom row is sealed like the contracts, so a change goes through the seal: it is
// refused when the stored seal does not verify (a tampered database is never resealed),
// and the seal is renewed in the same transaction as the change.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "db/sqlite.h"

namespace dovrel {

struct ShowroomRow {
  int64_t id = 0;
  std::string hwid;
  std::string name;
  std::string address;
  std::string created_at;
};

enum class Registration { kInserted, kUpdated };

struct RegisteredShowroom {
  Registration kind;
  ShowroomRow row;
};

// `value` without surrounding white space. Fails when it is blank or not UTF-8, naming the
// field by `label` ("name", "address").
Result<std::string> showroom_field(std::string_view label, std::string_view value);

// Inserts the showroom of `hwid`, or updates that row's name and address when it exists,
// and renews the seal. Needs the secrets installed. Fails, changing nothing, when the seal
// does not verify or any statement fails.
Result<RegisteredShowroom> register_showroom(const db::Connection& conn, std::string_view hwid,
                                             std::string_view name, std::string_view address);

// The current showroom (the one with the highest id), or nothing when there is none.
Result<std::optional<ShowroomRow>> current_showroom(const db::Connection& conn);

}  // namespace dovrel
