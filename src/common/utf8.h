// The check that a text is well-formed UTF-8, shared by the database layer, the secrets file
// and the showroom tool.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace dovrel {

// Describes why `bytes` are not UTF-8, or nothing when they are. Overlong forms, surrogates
// and code points above U+10FFFF are errors. The texts name the first bad sequence:
// "invalid utf-8 sequence of {n} bytes from index {i}" (n counts its valid bytes) or
// "incomplete utf-8 byte sequence from index {i}" (the bytes end inside it).
inline std::optional<std::string> utf8_error(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  // Much stored text is all ASCII (numbers, Latin names, chassis numbers): its leading ASCII
  // is passed eight bytes at a time, while no byte has its high bit set.
  for (uint64_t word; i + sizeof word <= n; i += sizeof word) {
    std::memcpy(&word, s + i, sizeof word);
    if ((word & 0x8080808080808080u) != 0) break;
  }
  while (i < n) {
    const unsigned char c = s[i];
    size_t len;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF && i + 1 < n && (s[i + 1] & 0xC0) == 0x80) {
      i += 2;  // a whole two-byte sequence (Arabic letters are), checked at once
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      len = 3;
    } else if (c >= 0xF0 && c <= 0xF4) {
      len = 4;
    } else {
      return fmt::format("invalid utf-8 sequence of 1 bytes from index {}", i);
    }
    // Count the continuation bytes that are valid for this lead byte.
    size_t valid = 1;
    for (size_t k = 1; k < len; ++k) {
      if (i + k >= n) {
        return fmt::format("incomplete utf-8 byte sequence from index {}", i);
      }
      const unsigned char b = s[i + k];
      unsigned char lo = 0x80, hi = 0xBF;
      if (k == 1) {
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
      }
      if (b < lo || b > hi) {
        return fmt::format("invalid utf-8 sequence of {} bytes from index {}", valid, i);
      }
      ++valid;
    }
    i += len;
  }
  return std::nullopt;
}

}  // namespace dovrel
