// The product's identity, shared by the program and the showroom tool.
#pragma once

#include <string_view>

namespace dovrel {

inline constexpr std::string_view kProductName = "Dovrel";  // also the window and page title
inline constexpr std::string_view kVersion = "1.0.5";
// Names the per-user data directory, so every executable must agree on it.
inline constexpr std::string_view kAppIdentifier = "com.dovrel.app";

}  // namespace dovrel
