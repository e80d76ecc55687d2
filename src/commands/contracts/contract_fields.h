// The contract's 28 fields in one table. The JSON reader and writer, the row mapping and the
// write commands' parameter lists all take their fields from it, in its order; the SQL texts
// are written out in full, and a test holds their column lists to this table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "commands/contracts/contract.h"

namespace dovrel {

// A field's member of `Contract`. Its type is the field's kind: an optional integer (the
// identifiers and the serial number), an optional text (the showroom's name and address,
// the times), a text or an amount.
using ContractMember =
    std::variant<std::optional<int64_t> Contract::*, std::optional<std::string> Contract::*,
                 std::string Contract::*, double Contract::*>;

struct ContractField {
  std::string_view name;    // the member's name, which is also its JSON key
  ContractMember member;    // where the value lives, and so its kind
  std::string_view column;  // the column of the base contract query it is read from
};

#define DOVREL_FIELD(name) \
  ContractField { #name, &Contract::name, #name }

inline constexpr std::array<ContractField, 28> kContractFields = {
    DOVREL_FIELD(id),
    DOVREL_FIELD(serial_number),
    DOVREL_FIELD(showroom_id),
    // The showroom's columns come from the join, named after the `showrooms` columns.
    ContractField{"showroom_name", &Contract::showroom_name, "name"},
    ContractField{"showroom_address", &Contract::showroom_address, "address"},
    DOVREL_FIELD(legal_owner_name),
    DOVREL_FIELD(seller_name),
    DOVREL_FIELD(seller_id_number),
    DOVREL_FIELD(seller_id_issuing_place),
    DOVREL_FIELD(seller_phone),
    DOVREL_FIELD(seller_address),
    DOVREL_FIELD(buyer_name),
    DOVREL_FIELD(buyer_id_number),
    DOVREL_FIELD(buyer_id_issuing_place),
    DOVREL_FIELD(buyer_phone),
    DOVREL_FIELD(buyer_address),
    DOVREL_FIELD(vehicle_registration_no),
    DOVREL_FIELD(vehicle_category),
    DOVREL_FIELD(vehicle_type),
    DOVREL_FIELD(vehicle_model),
    DOVREL_FIELD(vehicle_color),
    DOVREL_FIELD(vehicle_engine_no),
    DOVREL_FIELD(vehicle_chassis_no),
    DOVREL_FIELD(total_amount),
    DOVREL_FIELD(paid_amount),
    DOVREL_FIELD(remaining_amount),
    DOVREL_FIELD(created_at),
    DOVREL_FIELD(updated_at),
};

#undef DOVREL_FIELD

// The 21 fields the clerk enters, the 18 texts and the three amounts: the JSON reader
// requires them, and the insert and the update bind them. The store assigns the others.
constexpr bool is_entered(const ContractField& field) {
  return std::holds_alternative<std::string Contract::*>(field.member) ||
         std::holds_alternative<double Contract::*>(field.member);
}

}  // namespace dovrel
