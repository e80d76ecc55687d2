#include "commands/contracts/json_read.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace dovrel::json_read {
namespace {

using nlohmann::json;

struct DescribeCase {
  const char* json_text;
  const char* description;
};

TEST(JsonRead, DescribesEachKindOfValue) {
  const DescribeCase cases[] = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-7", "integer `-7`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"12.5", "floating point `12.5`"},
      {"3.0", "floating point `3.0`"},
      {"1e20", "floating point `1e+20`"},
      {"-0.0", "floating point `-0.0`"},
      {"18446744073709551616", "floating point `1.8446744073709552e+19`"},
      {R"("")", R"(string "")"},
      {R"("it's")", R"(string "it's")"},
      {R"("a\"b\\c")", R"(string "a\"b\\c")"},
      {R"("\t\r\n\u0000")", R"(string "\t\r\n\0")"},
      {R"("\b\f\u001b\u007f\u0085")", R"(string "\u{8}\u{c}\u{1b}\u{7f}\u{85}")"},
      {R"("/ é عربي")", R"(string "/ é عربي")"},
      {"[]", "sequence"},
      {"[1,2]", "sequence"},
      {"{}", "map"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe(json::parse(c.json_text)), c.description);
}

struct ReadCase {
  const char* json_text;
  const char* error;  // nullptr when the value is read
};

TEST(JsonRead, I64AcceptsExactlyTheSignedRange) {
  EXPECT_EQ(read_i64(json::parse("9223372036854775807")).value(), INT64_MAX);
  EXPECT_EQ(read_i64(json::parse("-9223372036854775808")).value(), INT64_MIN);
  EXPECT_EQ(read_i64(json::parse("0")).value(), 0);
  EXPECT_EQ(read_i64(json(-3)).value(), -3);
  EXPECT_EQ(read_i64(json(4u)).value(), 4);
  const ReadCase refused[] = {
      {"9223372036854775808", "invalid value: integer `9223372036854775808`, expected i64"},
      {"18446744073709551615", "invalid value: integer `18446744073709551615`, expected i64"},
      {"-9223372036854775809",
       "invalid type: floating point `-9.223372036854776e+18`, expected i64"},
      {"5.0", "invalid type: floating point `5.0`, expected i64"},
      {R"("5")", R"(invalid type: string "5", expected i64)"},
      {"null", "invalid type: null, expected i64"},
      {"true", "invalid type: boolean `true`, expected i64"},
      {"[5]", "invalid type: sequence, expected i64"},
      {R"({"id":5})", "invalid type: map, expected i64"},
  };
  for (const auto& c : refused) EXPECT_EQ(read_i64(json::parse(c.json_text)).error(), c.error);
}

TEST(JsonRead, StringAndF64) {
  EXPECT_EQ(read_string(json("")).value(), "");
  EXPECT_EQ(read_string(json::parse(R"("x")")).value(), "x");
  EXPECT_EQ(read_string(json::parse("1")).error(), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(read_string(json()).error(), "invalid type: null, expected a string");
  EXPECT_EQ(read_f64(json::parse("1500000")).value(), 1500000.0);
  EXPECT_EQ(read_f64(json::parse("-20")).value(), -20.0);
  EXPECT_EQ(read_f64(json::parse("18446744073709551615")).value(), 18446744073709551615.0);
  EXPECT_EQ(read_f64(json::parse("0.25")).value(), 0.25);
  EXPECT_EQ(read_f64(json()).error(), "invalid type: null, expected f64");
  EXPECT_EQ(read_f64(json::parse(R"("1")")).error(), R"(invalid type: string "1", expected f64)");
  EXPECT_EQ(read_f64(json::parse("false")).error(), "invalid type: boolean `false`, expected f64");
}

}  // namespace
}  // namespace dovrel::json_read
