// Results of operations that can fail with one plain error text.
#pragma once

#include <expected>
#include <string>

namespace dovrel {

// The value of a successful operation, or the sentence that tells why it failed.
template <class T>
using Result = std::expected<T, std::string>;

// An operation that yields nothing on success.
using Status = std::expected<void, std::string>;

inline std::unexpected<std::string> Error(std::string text) {
  return std::unexpected<std::string>(std::move(text));
}

}  // namespace dovrel
