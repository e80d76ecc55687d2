// Test helper: the array form of a contract, built from its object form.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "commands/contracts/contract_fields.h"

namespace dovrel::testing_support {

// The 28 values of `object` in field order, as the array reader takes them.
inline nlohmann::json contract_array(const nlohmann::json& object) {
  nlohmann::json array = nlohmann::json::array();
  for (const ContractField& field : kContractFields) {
    array.push_back(object.at(std::string(field.name)));
  }
  return array;
}

}  // namespace dovrel::testing_support
