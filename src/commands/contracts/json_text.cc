#include "commands/contracts/json_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace dovrel::json_text {

namespace {

// The bytes a JSON string cannot hold as they are: every byte below 0x20, '"' and '\\'.
constexpr std::array<bool, 256> kNeedsEscape = [] {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 0x20; ++byte) table[byte] = true;
  table['"'] = true;
  table['\\'] = true;
  return table;
}();

void append_escape(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\f':
      out += "\\f";
      break;
    case '\r':
      out += "\\r";
      break;
    default: {
      const char code[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(code, sizeof code);
    }
  }
}

// True when one of the eight bytes of `word` needs an escape. Each test is exact for the
// presence of such a byte: a byte below 0x20, or one equal to '"' or '\\'.
bool word_needs_escape(uint64_t word) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const auto below = [&](uint64_t w, uint64_t n) { return (w - kOnes * n) & ~w & kHigh; };
  return (below(word, 0x20) | below(word ^ (kOnes * '"'), 1) | below(word ^ (kOnes * '\\'), 1)) !=
         0;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  // The scan skips eight bytes at a time, a short tail padded with spaces (which need no
  // escape) to a whole word, and stops at the first byte that needs an escape.
  const char* data = text.data();
  const size_t size = text.size();
  size_t i = 0;
  while (i < size) {
    uint64_t word = 0x2020202020202020u;
    std::memcpy(&word, data + i, std::min(sizeof word, size - i));
    if (word_needs_escape(word)) break;
    i += sizeof word;
  }
  if (i >= size) {
    // Most texts need no escape: the quoted text is written in one step.
    // The size is ours, not the callback's: libstdc++ 12 passes the grown capacity instead.
    const size_t at = out.size();
    const size_t total = at + size + 2;
    out.resize_and_overwrite(total, [&](char* p, size_t) {
      p[at] = '"';
      std::memcpy(p + at + 1, data, size);
      p[total - 1] = '"';
      return total;
    });
    return;
  }
  // Runs of bytes that need no escape are copied whole.
  out.push_back('"');
  size_t run = 0;
  for (; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(data[i]);
    if (kNeedsEscape[byte]) {
      out.append(data + run, i - run);
      append_escape(out, byte);
      run = i + 1;
    }
  }
  out.append(data + run, size - run);
  out.push_back('"');
}

void append_i64(std::string& out, int64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void append_u64(std::string& out, uint64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0.0) {
    out += std::signbit(value) ? "-0.0" : "0.0";
    return;
  }
  // The shortest round-trip digits in scientific form, "d[.ddd]e±xx" (the exponent always
  // signed), give the significant digits and the decimal exponent of the first one; the
  // layout is ours. It is built in `text` and appended at once.
  char buf[32];
  const char* p = buf;
  const char* end =
      std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific).ptr;
  char digits[24];
  int count = 0;
  digits[count++] = *p++;
  if (*p == '.') {
    for (++p; *p != 'e'; ++p) digits[count++] = *p;
  }
  const bool negative_exponent = p[1] == '-';
  int exponent = 0;
  for (p += 2; p != end; ++p) exponent = exponent * 10 + (*p - '0');
  if (negative_exponent) exponent = -exponent;

  char text[48];  // at most "-0.0000" and 17 digits, or "-d." 16 digits "e-308"
  char* q = text;
  const auto put = [&](const char* from, int n) {
    std::memcpy(q, from, static_cast<size_t>(n));
    q += n;
  };
  const auto zeros = [&](int n) {
    std::memset(q, '0', static_cast<size_t>(n));
    q += n;
  };
  if (std::signbit(value)) *q++ = '-';
  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      put("0.", 2);
      zeros(-exponent - 1);
      put(digits, count);
    } else if (count <= exponent + 1) {
      put(digits, count);
      zeros(exponent + 1 - count);
      put(".0", 2);
    } else {
      put(digits, exponent + 1);
      *q++ = '.';
      put(digits + exponent + 1, count - exponent - 1);
    }
  } else {
    *q++ = digits[0];
    if (count > 1) {
      *q++ = '.';
      put(digits + 1, count - 1);
    }
    *q++ = 'e';
    *q++ = exponent < 0 ? '-' : '+';
    q = std::to_chars(q, text + sizeof text, std::abs(exponent)).ptr;
  }
  out.append(text, static_cast<size_t>(q - text));
}

}  // namespace dovrel::json_text
