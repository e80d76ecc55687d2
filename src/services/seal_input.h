// The bytes that the integrity seal digests, built two ways that must agree byte for byte.
//
// The reference is the two GROUP_CONCAT queries, whose exact texts define the seal. The
// fast form reads the same rows column by column and joins them here, which avoids
// SQLite's formatting of every whole-number amount; the seal uses the fast form.
#pragma once

#include <string>
#include <string_view>

#include "db/sqlite.h"

namespace dovrel {

inline constexpr std::string_view kShowroomsSealSql =
    "SELECT COALESCE(GROUP_CONCAT(hwid || name || address), '') FROM showrooms";

inline constexpr std::string_view kContractsSealSql =
    "SELECT COALESCE(GROUP_CONCAT(\n"
    "                COALESCE(serial_number, 0) || showroom_id ||\n"
    "                COALESCE(vehicle_chassis_no, '') || COALESCE(total_amount, 0) ||\n"
    "                COALESCE(paid_amount, 0) || COALESCE(remaining_amount, 0)\n"
    "            ), '') FROM contracts";

// The seal input as the two queries above give it; a failing query contributes nothing.
std::string seal_input_by_query(const db::Connection& conn);

// The same bytes, joined row by row.
std::string seal_input(const db::Connection& conn);

}  // namespace dovrel
