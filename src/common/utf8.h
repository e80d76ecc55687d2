// The check that a text is well-formed UTF-8, shared by the database layer, the secrets file
// and the showroom tool.
#pragma once

#include <fmt/format.h>

#include <bit>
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
  // Stored text is mostly ASCII (numbers, Latin names, chassis numbers) or two-byte letters
  // (Arabic): an eight-byte word made wholly of either is passed at once. A word that is not
  // is left to the byte-by-byte check below, which finds the first bad sequence exactly.
  static_assert(std::endian::native == std::endian::little, "the word tests read bytes in order");
  const auto passes_word = [&] {
    uint64_t word;
    std::memcpy(&word, s + i, sizeof word);
    if ((word & 0x8080808080808080u) == 0) return true;  // eight ASCII bytes
    // Four two-byte sequences, lead then continuation (the lead in the lower byte):
    // 110xxxxx 10xxxxxx, and a lead above 0xC1 (some of its bits 1 to 4 set) so not overlong.
    if ((word & 0xC0E0C0E0C0E0C0E0u) != 0x80C080C080C080C0u) return false;
    const uint64_t lead_bits = word & 0x001E001E001E001Eu;
    constexpr uint64_t kLeadHigh = 0x0080008000800080u;
    return ((lead_bits + 0x007F007F007F007Fu) & kLeadHigh) == kLeadHigh;
  };
  while (i < n) {
    if (i + 8 <= n && passes_word()) {
      i += 8;
      continue;
    }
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
