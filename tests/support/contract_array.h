// Test helper: the array form of a contract, built from its object form.
#pragma once

#include <nlohmann/json.hpp>

namespace dovrel::testing_support {

// The 28 values of `object` in field order, as the array reader takes them.
inline nlohmann::json contract_array(const nlohmann::json& object) {
  nlohmann::json array = nlohmann::json::array();
  for (const char* key : {"id",
                          "serial_number",
                          "showroom_id",
                          "showroom_name",
                          "showroom_address",
                          "legal_owner_name",
                          "seller_name",
                          "seller_id_number",
                          "seller_id_issuing_place",
                          "seller_phone",
                          "seller_address",
                          "buyer_name",
                          "buyer_id_number",
                          "buyer_id_issuing_place",
                          "buyer_phone",
                          "buyer_address",
                          "vehicle_registration_no",
                          "vehicle_category",
                          "vehicle_type",
                          "vehicle_model",
                          "vehicle_color",
                          "vehicle_engine_no",
                          "vehicle_chassis_no",
                          "total_amount",
                          "paid_amount",
                          "remaining_amount",
                          "created_at",
                          "updated_at"}) {
    array.push_back(object.at(key));
  }
  return array;
}

}  // namespace dovrel::testing_support
