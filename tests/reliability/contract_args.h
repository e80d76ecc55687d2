// The `contract` argument that the contract form sends for a new contract: the 18 texts and
// the three amounts, every text marked with `tag` (the seller name is the tag itself).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "support/sample_contract.h"

namespace dovrel::reliability {

// The 18 texts of `contract_args`, in field order.
inline std::array<std::string, 18> contract_texts(std::string_view tag) {
  const std::string t(tag);
  return {"owner " + t,    t,
          "SID-" + t,      "Baghdad",
          "0770 000 0000", "Karrada",
          "buyer " + t,    "BID-" + t,
          "Basra",         "0780 000 0000",
          "Ashar",         "REG-" + t,
          "private",       "Toyota Corolla",
          "2019",          "white",
          "ENG-" + t,      "CH-" + t};
}

inline nlohmann::json contract_args(std::string_view tag, double total = 1500000.0,
                                    double paid = 1000000.0) {
  return testing_support::entered_json(testing_support::entered_contract(
      contract_texts(tag), total, paid, total > paid ? total - paid : 0.0));
}

}  // namespace dovrel::reliability
