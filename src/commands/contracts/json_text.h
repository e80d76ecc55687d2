// The pieces of the compact JSON text that the back end writes: strings, integers, doubles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace dovrel::json_text {

// Appends `text` as a JSON string in quotation marks. The quotation mark and the reverse
// solidus get a reverse solidus before them; U+0008, U+0009, U+000A, U+000C and U+000D
// become \b \t \n \f \r; every other byte below 0x20 becomes \u00xx (lower-case hex).
// Everything else, the solidus, U+007F and non-ASCII bytes included, is copied unchanged.
void append_string(std::string& out, std::string_view text);

// Appends the integer in decimal digits, with a leading "-" when negative.
void append_i64(std::string& out, int64_t value);
void append_u64(std::string& out, uint64_t value);

// Appends the shortest decimal form that reads back as the same double: plain notation with
// ".0" after an integral value when the decimal exponent of the first significant digit lies
// within -5..15 ("0.0", "-0.0", "1500000.0", "0.00001"), otherwise exponent form with an
// explicit sign and no leading zeros ("1e+16", "1.5e+20", "2.5e-6"). NaN and the infinities
// are written as null.
void append_double(std::string& out, double value);

}  // namespace dovrel::json_text
