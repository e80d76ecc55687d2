// Reading single JSON values by kind, with the reader's standard error texts.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "common/result.h"

namespace dovrel::json_read {

// Describes a value as the error texts name it: "null", "boolean `true`", "integer `5`",
// "floating point `12.5`" (in the writer's notation), "string \"...\"" (quotation mark,
// reverse solidus and control characters escaped), "sequence" or "map".
std::string describe(const nlohmann::json& value);

// "invalid type: {describe(value)}, expected {expected}".
std::string invalid_type(const nlohmann::json& value, std::string_view expected);

// A signed 64-bit integer. A non-negative integer above the i64 range fails with
// "invalid value: integer `{}`, expected i64"; any other kind (null included) with
// "invalid type: {}, expected i64".
Result<int64_t> read_i64(const nlohmann::json& value);

// A string; anything else (null included) fails with "invalid type: {}, expected a string".
Result<std::string> read_string(const nlohmann::json& value);

// Any number, an integer converted to the nearest double; anything else (null included)
// fails with "invalid type: {}, expected f64".
Result<double> read_f64(const nlohmann::json& value);

}  // namespace dovrel::json_read
