// The bytes that the integrity seal digests, built two ways that must agree byte for byte.
//
// The reference is the two GROUP_CONCAT queries, whose exact texts define the seal. The
// fast form reads the same rows column by column and joins them here, which avoids
// SQLite's formatting of every whole-number amount; the seal uses the fast form.
#pragma once

#include <functional>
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

using SealConsumer = std::function<void(std::string_view)>;

// Hands the same bytes to `consume` in order, in pieces, without holding them all. Answers
// false when a query failed; what was handed over is then not the input, and the caller
// takes seal_input() instead, which leaves out the failing table.
bool stream_seal_input(const db::Connection& conn, const SealConsumer& consume);

}  // namespace dovrel
