// The window's 16 x 16 icon, compiled in.
#pragma once

#include <array>
#include <cstdint>

namespace dovrel {

extern const std::array<std::uint8_t, 1024> kWindowIconRgba;

}  // namespace dovrel
