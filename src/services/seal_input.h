// The bytes that the integrity seal digests.
//
// The two GROUP_CONCAT queries below define them by their exact texts. seal_input reads the
// same rows column by column and joins them here, which avoids SQLite's formatting of every
// whole-number amount; the tests and benchmarks run the queries themselves to prove that
// both give the same bytes.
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

// The seal input: the bytes the two queries above give, a failing query contributing
// nothing, joined here row by row.
std::string seal_input(const db::Connection& conn);

using SealConsumer = std::function<void(std::string_view)>;

// Hands the same bytes to `consume` in order, in pieces, without holding them all. Answers
// false when a query failed; what was handed over is then not the input, and the caller
// takes seal_input() instead, which leaves out the failing table.
bool stream_seal_input(const db::Connection& conn, const SealConsumer& consume);

}  // namespace dovrel
