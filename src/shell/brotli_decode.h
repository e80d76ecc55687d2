// Brotli (RFC 7932) decompression of one whole stored page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dovrel::shell {

// The decompressed bytes, or nothing when `compressed` is not one complete Brotli stream.
// Works through 4,096-byte input and output buffers into a fresh string that starts with the
// compressed size as its capacity.
std::optional<std::string> brotli_decompress(std::string_view compressed);

}  // namespace dovrel::shell
