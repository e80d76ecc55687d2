/*
 * Turns one parsed JSON value into a typed C++ value or an error text naming what was found. The
 * read functions test the value's kind, convert it when it fits, and otherwise build the message
 * through invalid_type and describe. Text taken from the input is escaped on the way, so quotes
 * and control characters cannot blur the message. Nothing here keeps state.
 */
#include "commands/contracts/json_read.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "commands/contracts/json_text.h"

namespace dovrel::json_read {
namespace {

// Digits come out lowest first and are then copied in reverse: 0x1f is stored as "f", "1" and
// written "1f". The do loop makes zero give one digit, and eight places hold a 32-bit value.
void append_hex(std::string& out, unsigned code) {
  static constexpr char kHex[] = "0123456789abcdef";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kHex[code & 0xF];
    code >>= 4;
  } while (code != 0);
  while (n > 0) out.push_back(buf[--n]);
}

// The string between double quotes, with the quotation mark, the reverse solidus and every
// control character (C0, DEL and C1) escaped: \" \\ \t \r \n \0, others as \u{hex}.
void append_quoted(std::string& out, const std::string& text) {
  out.push_back('"');
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '"':
        out += "\\\"";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
        out += "\\t";
        continue;
      case '\r':
        out += "\\r";
        continue;
      case '\n':
        out += "\\n";
        continue;
      case '\0':
        out += "\\0";
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\u{";
      append_hex(out, byte);
      out.push_back('}');
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      // U+0080..U+009F, encoded as C2 80..C2 9F.
      out += "\\u{";
      append_hex(out, static_cast<unsigned char>(text[i + 1]));
      out.push_back('}');
      // Skips the second byte of the pair, already written as part of the escape.
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  out.push_back('"');
}

}  // namespace

std::string describe(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  std::string out;
  switch (value.type()) {
    case Type::boolean:
      out = value.get<bool>() ? "boolean `true`" : "boolean `false`";
      break;
    case Type::number_unsigned:
      out = "integer `";
      json_text::append_u64(out, value.get<uint64_t>());
      out.push_back('`');
      break;
    case Type::number_integer:
      out = "integer `";
      json_text::append_i64(out, value.get<int64_t>());
      out.push_back('`');
      break;
    case Type::number_float:
      out = "floating point `";
      json_text::append_double(out, value.get<double>());
      out.push_back('`');
      break;
    case Type::string:
      out = "string ";
      append_quoted(out, value.get_ref<const std::string&>());
      break;
    case Type::array:
      out = "sequence";
      break;
    case Type::object:
      out = "map";
      break;
    case Type::binary:
      out = "byte array";
      break;
    case Type::null:
    case Type::discarded:
      out = "null";
      break;
  }
  return out;
}

std::string invalid_type(const nlohmann::json& value, std::string_view expected) {
  std::string out = "invalid type: ";
  out += describe(value);
  out += ", expected ";
  out += expected;
  return out;
}

// The library's is_number_integer is true for unsigned numbers too, so the first test excludes
// them and they get their own range check. Without it, 9223372036854775808 would be cast to a
// negative number instead of failing.
Result<int64_t> read_i64(const nlohmann::json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    const auto number = value.get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return Error("invalid value: " + describe(value) + ", expected i64");
    }
    return static_cast<int64_t>(number);
  }
  return Error(invalid_type(value, "i64"));
}

Result<std::string> read_string(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  return Error(invalid_type(value, "a string"));
}

// The unsigned test must stay ahead of the integer test, which also accepts unsigned numbers and
// would read those above the i64 range as negative. Integers beyond 2^53 may lose their last
// digits.
Result<double> read_f64(const nlohmann::json& value) {
  if (value.is_number_float()) return value.get<double>();
  if (value.is_number_unsigned()) return static_cast<double>(value.get<uint64_t>());
  if (value.is_number_integer()) return static_cast<double>(value.get<int64_t>());
  return Error(invalid_type(value, "f64"));
}

}  // namespace dovrel::json_read
