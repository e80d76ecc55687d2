#include "commands/contracts/json_text.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include <nlohmann/json.hpp>

namespace dovrel::json_text {
namespace {

std::string double_text(double value) {
  std::string out;
  append_double(out, value);
  return out;
}

struct DoubleCase {
  double value;
  const char* text;
};

TEST(JsonText, DoubleLayoutFollowsTheDecimalExponent) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const DoubleCase cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1500000.0, "1500000.0"},
      {250.5, "250.5"},
      {-250.5, "-250.5"},
      {0.5, "0.5"},
      {3.0, "3.0"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {1.0 / 3.0, "0.3333333333333333"},
      {0.001, "0.001"},
      {0.00001, "0.00001"},
      {0.0000125, "0.0000125"},
      {-0.00001, "-0.00001"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {123456789012.25, "123456789012.25"},
      {1e16, "1e+16"},
      {1.5e20, "1.5e+20"},
      {-1.5e20, "-1.5e+20"},
      {1e100, "1e+100"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {0.000001, "1e-6"},
      {0.0000025, "2.5e-6"},
      {-0.0000025, "-2.5e-6"},
      {9.99e-6, "9.99e-6"},
      {5e-324, "5e-324"},
      {std::nan(""), "null"},
      {kInf, "null"},
      {-kInf, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(double_text(c.value), c.text) << c.text;
}

TEST(JsonText, DoubleReadsBackAsTheSameValue) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 20000; ++i) {
    const double value = std::bit_cast<double>(random());
    if (!std::isfinite(value)) continue;
    const std::string text = double_text(value);
    EXPECT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    // The JSON reader sees a floating-point number, never an integer.
    EXPECT_TRUE(nlohmann::json::parse(text).is_number_float()) << text;
  }
}

// Amounts of dinars and fils take a shorter path than other doubles; both must write the
// same text, the shortest that reads back. fmt's shortest digits are the oracle, in our
// layout (".0" after an integral value). The cases: thousandths of every size up to 2^40,
// where the shorter path ends, and past it; integers; values with more than three decimals,
// which it must leave to the general path; and the values next to each of them.
TEST(JsonText, AmountsTakeTheirShortPathWithTheSameText) {
  const auto expected = [](double value) {
    std::string text = fmt::format("{}", value);
    if (text.find_first_of(".e") == std::string::npos) text += ".0";
    return text;
  };
  std::mt19937_64 random(20261231);
  std::vector<double> values = {0.001,
                                0.009,
                                0.01,
                                0.1,
                                0.999,
                                1.001,
                                29250000.0,
                                0x1p40,
                                0x1p40 - 0.001,
                                0x1p40 - 1.0 / 8192,
                                0x1p40 + 1.0 / 4096,
                                1099511627775.999,
                                0x1p41 - 0.001,
                                0.0005,
                                0.0015};
  for (int i = 0; i < 20000; ++i) {
    const uint64_t bits = random();
    const int digits = static_cast<int>(bits % 19);  // up to 10^18 thousandths
    const auto thousandths =
        static_cast<double>(random() % static_cast<uint64_t>(std::pow(10.0, digits) + 1));
    values.push_back(thousandths / 1000.0);
    values.push_back(static_cast<double>(random() % 1'000'000'000'000u));
    values.push_back(thousandths / 1000.0 + 1e-4 * static_cast<double>(random() % 10));
  }
  for (const double value : std::vector<double>(values)) {
    values.push_back(std::nextafter(value, 0.0));
    values.push_back(std::nextafter(value, 1e300));
  }
  for (const double value : values) {
    for (const double signed_value : {value, -value}) {
      // Below a thousandth fmt writes exponents where our layout does not; no amount is there.
      if (std::fabs(signed_value) < 0.001) continue;
      ASSERT_EQ(double_text(signed_value), expected(signed_value)) << fmt::format("{:a}", value);
    }
  }
}

struct StringCase {
  std::string text;
  std::string json;
};

TEST(JsonText, StringEscapesOnlyWhatJsonNeeds) {
  const StringCase cases[] = {
      {"", R"("")"},
      {"plain", R"("plain")"},
      {"a\"b", R"("a\"b")"},
      {"back\\slash", R"("back\\slash")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"\x0b\x1b", R"("\u000b\u001b")"},
      {"a/b\x7f", "\"a/b\x7f\""},
      {"معرض السيارات", "\"معرض السيارات\""},
      // Escapes at the ends of the plain runs, which are copied whole, eight bytes at a time.
      {"\"quoted\"", R"("\"quoted\"")"},
      {"0123456\n89abcdef\\", R"("0123456\n89abcdef\\")"},
      {"01234567\t", R"("01234567\t")"},
      {"مالك\nجديد\x01", "\"مالك\\nجديد\\u0001\""},
  };
  for (const auto& c : cases) {
    std::string out;
    append_string(out, c.text);
    EXPECT_EQ(out, c.json);
  }
}

// The scan tests eight bytes at once, a short tail padded to eight: each byte that needs an
// escape, at every position of texts of 1 to 17 bytes, is escaped as nlohmann::json does.
TEST(JsonText, AnEscapeIsFoundAtEveryPositionOfAWord) {
  std::string escaped;
  for (int ch = 0; ch < 0x20; ++ch) escaped.push_back(static_cast<char>(ch));
  escaped += "\"\\";
  for (size_t length = 1; length <= 17; ++length) {
    for (size_t at = 0; at < length; ++at) {
      for (const char byte : escaped) {
        std::string text(length, 'x');
        text[at] = byte;
        std::string out;
        append_string(out, text);
        ASSERT_EQ(out, nlohmann::json(text).dump()) << length << " " << at << " " << int{byte};
      }
    }
  }
}

// A text with nothing to escape is appended whole: whether the reply has room for it, has
// to grow, or already holds text, the bytes are exact.
TEST(JsonText, PlainTextIsAppendedExactlyWhetherOrNotTheReplyGrows) {
  const std::string text = "\xd9\x85\xd8\xb9\xd8\xb1\xd8\xb6 Toyota 2020";
  for (size_t held = 0; held <= 40; ++held) {
    for (const bool reserved : {false, true}) {
      std::string out(held, 'x');
      if (reserved) out.reserve(held + text.size() + 2);
      append_string(out, text);
      ASSERT_EQ(out, std::string(held, 'x') + nlohmann::json(text).dump())
          << held << " " << reserved;
    }
  }
}

TEST(JsonText, EveryAsciiStringReadsBack) {
  std::string all;
  for (int ch = 0; ch < 128; ++ch) all.push_back(static_cast<char>(ch));
  std::string out;
  append_string(out, all);
  EXPECT_EQ(nlohmann::json::parse(out).get<std::string>(), all);
}

TEST(JsonText, IntegersInDecimal) {
  std::string out;
  append_i64(out, 0);
  out += ' ';
  append_i64(out, -5);
  out += ' ';
  append_i64(out, std::numeric_limits<int64_t>::min());
  out += ' ';
  append_i64(out, std::numeric_limits<int64_t>::max());
  out += ' ';
  append_u64(out, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(out, "0 -5 -9223372036854775808 9223372036854775807 18446744073709551615");
}

}  // namespace
}  // namespace dovrel::json_text
