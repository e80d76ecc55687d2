// The `contract` argument that the contract form sends for a new contract: the 18 texts and
// the three amounts, every text marked with `tag` (the seller name is the tag itself).
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace dovrel::reliability {

inline nlohmann::json contract_args(std::string_view tag, double total = 1500000.0,
                                    double paid = 1000000.0) {
  const std::string t(tag);
  return {
      {"legal_owner_name", "owner " + t},
      {"seller_name", t},
      {"seller_id_number", "SID-" + t},
      {"seller_id_issuing_place", "Baghdad"},
      {"seller_phone", "0770 000 0000"},
      {"seller_address", "Karrada"},
      {"buyer_name", "buyer " + t},
      {"buyer_id_number", "BID-" + t},
      {"buyer_id_issuing_place", "Basra"},
      {"buyer_phone", "0780 000 0000"},
      {"buyer_address", "Ashar"},
      {"vehicle_registration_no", "REG-" + t},
      {"vehicle_category", "private"},
      {"vehicle_type", "Toyota Corolla"},
      {"vehicle_model", "2019"},
      {"vehicle_color", "white"},
      {"vehicle_engine_no", "ENG-" + t},
      {"vehicle_chassis_no", "CH-" + t},
      {"total_amount", total},
      {"paid_amount", paid},
      {"remaining_amount", total > paid ? total - paid : 0.0},
  };
}

}  // namespace dovrel::reliability
