// The `contract` argument that the contract form sends for a new contract: the 18 texts and
// the three amounts, every text marked with `tag` (the seller name is the tag itself).
#pragma once

#include <array>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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

inline constexpr const char* kTextFields[18] = {
    "legal_owner_name",       "seller_name",       "seller_id_number", "seller_id_issuing_place",
    "seller_phone",           "seller_address",    "buyer_name",       "buyer_id_number",
    "buyer_id_issuing_place", "buyer_phone",       "buyer_address",    "vehicle_registration_no",
    "vehicle_category",       "vehicle_type",      "vehicle_model",    "vehicle_color",
    "vehicle_engine_no",      "vehicle_chassis_no"};

inline nlohmann::json contract_args(std::string_view tag, double total = 1500000.0,
                                    double paid = 1000000.0) {
  const auto texts = contract_texts(tag);
  nlohmann::json args = nlohmann::json::object();
  for (size_t i = 0; i < texts.size(); ++i) args[kTextFields[i]] = texts[i];
  args["total_amount"] = total;
  args["paid_amount"] = paid;
  args["remaining_amount"] = total > paid ? total - paid : 0.0;
  return args;
}

}  // namespace dovrel::reliability
