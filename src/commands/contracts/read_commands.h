// The commands that read contracts. Each takes the database lock first and holds it until it
// returns; a broken lock answers lock_error(). None looks at the integrity verdict.
#pragma once

#include <cstdint>
#include <string_view>

#include "commands/contracts/contract.h"
#include "commands/contracts/contract_list.h"
#include "commands/contracts/db_state.h"
#include "common/result.h"

namespace dovrel {

// The contract `id`; one that does not exist fails with "Query returned no rows". Any other
// failure is the database layer's message.
Result<Contract> get_contract(DbState& state, int64_t id);

// The newest 50 contracts whose chassis number, seller, buyer or legal owner name, or either
// identity-document number contains `query`, with the number of all that match. The query
// is put between two "%" as it is, neither trimmed nor escaped: "%" and "_" in it act as
// LIKE wildcards, and only ASCII letters match in either case. A count that fails gives
// total 0 and a row that cannot be read is left out; only a failure to prepare or bind the
// row query is an error.
Result<ContractList> search_contracts(DbState& state, std::string_view query);

// One page of all contracts, newest first: `limit` clamped to 1..100, an `offset` below 0
// taken as 0. Total is the number of all contracts, 0 when the count fails; a row that
// cannot be read is left out.
Result<ContractList> get_contracts_list(DbState& state, int64_t offset, int64_t limit);

}  // namespace dovrel
