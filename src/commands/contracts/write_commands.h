// The commands that change contracts, and the serial number the next one will get.
#pragma once

#include <cstdint>

#include "commands/contracts/contract.h"
#include "commands/contracts/db_state.h"
#include "common/result.h"

namespace dovrel {

Result<Contract> create_contract(DbState& state, const Contract& contract);
Result<Contract> update_contract(DbState& state, const Contract& contract);
Status delete_contract(DbState& state, int64_t id);
Result<int64_t> get_next_serial(DbState& state);

}  // namespace dovrel
