// The commands that read contracts. None looks at the integrity verdict.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/contracts/contract.h"
#include "commands/contracts/contract_list.h"
#include "commands/contracts/db_state.h"
#include "common/result.h"

namespace dovrel {

Result<Contract> get_contract(DbState& state, int64_t id);
Result<ContractList> search_contracts(DbState& state, std::string_view query);
Result<ContractList> get_contracts_list(DbState& state, int64_t offset, int64_t limit);

}  // namespace dovrel
