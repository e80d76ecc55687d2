// The JSON form of a contract, read from a parsed value and written as compact text.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "commands/contracts/contract.h"
#include "commands/contracts/contract_list.h"
#include "common/result.h"

namespace dovrel {

// The field number (1 for `id` … 28 for `updated_at`) that `key` names, compared byte for
// byte; nothing when the key names no field ("serialNumber", "Seller_name").
std::optional<int> contract_field_visitor(std::string_view key);

// One member of a JSON object, as the map reader visits it.
struct ContractEntry {
  std::string_view key;
  const nlohmann::json* value;
};

// Reads a record from object entries in the order given. Unknown keys are skipped with their
// values; a known key given twice fails with "duplicate field `{}`"; the first value that
// cannot be read ends the reading with its error; then the first missing required field in
// field order fails with "missing field `{}`". Optional fields may be missing or null.
Result<Contract> visit_contract_map(std::span<const ContractEntry> entries);

// Reads a record from a parsed JSON object, visiting its members in its own order, which is
// ascending byte order of the keys.
Result<Contract> deserialize_contract(const nlohmann::json& object);

// Reads a record from a JSON array of 28 values in field order; an optional field may be
// null but not left out. Fails at the first unreadable element, then on the length:
// "invalid length {}, expected struct Contract with 28 elements" (too short) or
// "invalid length {}, expected fewer elements in array" (too long).
Result<Contract> visit_contract_seq(const nlohmann::json& array);

// The expectation named when a contract value is neither an object nor an array.
std::string_view contract_expecting();

// Appends the record as a compact JSON object of all 28 members in field order; an absent
// optional field and a non-finite amount are written as null.
void serialize_contract(const Contract& contract, std::string& out);

// Appends {"contracts":[...],"total":n}.
void serialize_contract_list(const ContractList& list, std::string& out);

}  // namespace dovrel
