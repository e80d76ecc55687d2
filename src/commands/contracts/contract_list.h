// The reply of the search and list commands.
#pragma once

#include <cstdint>
#include <vector>

#include "commands/contracts/contract.h"

namespace dovrel {

// Written as {"contracts":[...],"total":n}, members in this order.
struct ContractList {
  std::vector<Contract> contracts;  // in the order of the rows, newest identifier first
  int64_t total = 0;                // counted separately; 0 when the count failed

  bool operator==(const ContractList&) const = default;
};

}  // namespace dovrel
