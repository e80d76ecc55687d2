// The vehicle-sale contract record, as stored, read and exchanged with the pages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dovrel {

// A plain value of 28 fields, in the order of the JSON object and of the JSON array form;
// contract_fields.h lists them with their kinds and columns for every reader and writer.
// The seven optional fields are assigned by the store; the other 21 are always present.
// No field is trimmed, limited or checked here: business rules belong to the commands.
struct Contract {
  std::optional<int64_t> id;
  std::optional<int64_t> serial_number;
  std::optional<int64_t> showroom_id;
  std::optional<std::string> showroom_name;
  std::optional<std::string> showroom_address;
  std::string legal_owner_name;
  std::string seller_name;
  std::string seller_id_number;
  std::string seller_id_issuing_place;
  std::string seller_phone;
  std::string seller_address;
  std::string buyer_name;
  std::string buyer_id_number;
  std::string buyer_id_issuing_place;
  std::string buyer_phone;
  std::string buyer_address;
  std::string vehicle_registration_no;
  std::string vehicle_category;
  std::string vehicle_type;
  std::string vehicle_model;
  std::string vehicle_color;
  std::string vehicle_engine_no;
  std::string vehicle_chassis_no;
  double total_amount = 0.0;
  double paid_amount = 0.0;
  double remaining_amount = 0.0;
  std::optional<std::string> created_at;
  std::optional<std::string> updated_at;

  bool operator==(const Contract&) const = default;
};

}  // namespace dovrel
