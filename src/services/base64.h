// Standard Base64 (RFC 4648, section 4) with padding.
//
// The decoder takes only the canonical form that the encoder writes: a length that is a
// multiple of four, characters of the standard alphabet, "=" only as the final one or two
// characters, and zero bits after the last full byte. Anything else fails with a text
// that names the fault.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace dovrel {

std::string base64_encode(std::span<const uint8_t> bytes);

Result<std::vector<uint8_t>> base64_decode(std::string_view text);

}  // namespace dovrel
