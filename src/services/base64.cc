#include "services/base64.h"

#include <fmt/format.h>

#include <array>

namespace dovrel {

namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int8_t kInvalid = -1;
constexpr int8_t kPad = -2;

constexpr std::array<int8_t, 256> make_decode_table() {
  std::array<int8_t, 256> table{};
  table.fill(kInvalid);
  for (size_t i = 0; i < kAlphabet.size(); ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  }
  table['='] = kPad;
  return table;
}

constexpr std::array<int8_t, 256> kDecode = make_decode_table();

// A printable ASCII character is shown as itself, anything else by its byte value.
std::string describe(unsigned char c) {
  if (c > 0x20 && c < 0x7F) return fmt::format("'{}'", static_cast<char>(c));
  return fmt::format("byte 0x{:02X}", c);
}

}  // namespace

std::string base64_encode(std::span<const uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const size_t rest = bytes.size() - i;
  if (rest == 1) {
    const uint32_t n = uint32_t{bytes[i]} << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const uint32_t n = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

Result<std::vector<uint8_t>> base64_decode(std::string_view text) {
  // Characters are checked before the length, so a blank or a stray character is named as
  // such even when it also spoils the length.
  size_t padding = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int8_t v = kDecode[c];
    if (v == kInvalid) {
      return Error(fmt::format("Invalid Base64 character {} at offset {}", describe(c), i));
    }
    if (v == kPad) {
      ++padding;
    } else if (padding > 0) {
      return Error(fmt::format("Invalid Base64 padding at offset {}", i - padding));
    }
  }
  if (text.size() % 4 != 0) {
    return Error(fmt::format(
        "Invalid Base64 length {}: padded Base64 has a multiple of 4 characters", text.size()));
  }
  if (padding > 2) {
    return Error(fmt::format("Invalid Base64 padding at offset {}", text.size() - padding));
  }

  std::vector<uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const size_t pads = last ? padding : 0;
    uint32_t n = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int8_t v = k < 4 - pads ? kDecode[static_cast<unsigned char>(text[i + k])] : 0;
      n = (n << 6) | static_cast<uint32_t>(v);
    }
    out.push_back(static_cast<uint8_t>(n >> 16));
    if (pads < 2) out.push_back(static_cast<uint8_t>(n >> 8));
    if (pads < 1) out.push_back(static_cast<uint8_t>(n));
    // The encoder leaves the bits below the last full byte at zero; another value would
    // decode to the same bytes, so it is not the canonical text.
    const uint32_t spare_mask = pads == 2 ? 0xFFFF : pads == 1 ? 0xFF : 0;
    if ((n & spare_mask) != 0) {
      return Error(fmt::format(
          "Non-canonical Base64: unused bits set in the character at offset {}", i + 3 - pads));
    }
  }
  return out;
}

}  // namespace dovrel
