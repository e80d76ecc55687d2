#include "commands/contracts/json_text.h"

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

// True when a byte of `text` needs an escape, tested eight bytes at a time: a text shorter
// than a word is padded with spaces (which need none), a longer one ends with the word of its
// last eight bytes, which may overlap the one before.
bool needs_escape(std::string_view text) {
  const char* data = text.data();
  const size_t size = text.size();
  if (size == 0) return false;
  uint64_t word = 0x2020202020202020u;
  if (size < sizeof word) {
    std::memcpy(&word, data, size);
    return word_needs_escape(word);
  }
  for (size_t i = 0; i + sizeof word < size; i += sizeof word) {
    std::memcpy(&word, data + i, sizeof word);
    if (word_needs_escape(word)) return true;
  }
  std::memcpy(&word, data + size - sizeof word, sizeof word);
  return word_needs_escape(word);
}

// Amounts are dinars with at most three decimals (fils). Such a value below 2^40, where two
// values a thousandth apart are never the same double, is written from its thousandths
// without the general search for the shortest digits: when m / 1000, correctly rounded, is
// the value, the text of m / 1000 reads back as the value and no shorter text does. Answers
// false, having written nothing, for any other value.
bool append_thousandths(std::string& out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude < 0x1p40)) return false;
  const double scaled = std::round(magnitude * 1000.0);
  if (scaled == 0.0 || scaled / 1000.0 != magnitude) return false;
  const auto thousandths = static_cast<uint64_t>(scaled);
  char text[24];  // "-1099511627775.999"
  char* q = text;
  if (std::signbit(value)) *q++ = '-';
  q = std::to_chars(q, text + sizeof text, thousandths / 1000).ptr;
  *q++ = '.';
  const auto fraction = static_cast<unsigned>(thousandths % 1000);
  const char digits[] = {static_cast<char>('0' + fraction / 100),
                         static_cast<char>('0' + fraction / 10 % 10),
                         static_cast<char>('0' + fraction % 10)};
  size_t kept = 3;
  while (kept > 1 && digits[kept - 1] == '0') --kept;  // "1.5", "2.0"
  std::memcpy(q, digits, kept);
  q += kept;
  out.append(text, static_cast<size_t>(q - text));
  return true;
}

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  if (!needs_escape(text)) {
    out.append(text);  // most texts need no escape
  } else {
    // Runs of bytes that need no escape are copied whole.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (kNeedsEscape[byte]) {
        out.append(text.data() + run, i - run);
        append_escape(out, byte);
        run = i + 1;
      }
    }
    out.append(text.data() + run, text.size() - run);
  }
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
  if (append_thousandths(out, value)) return;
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
