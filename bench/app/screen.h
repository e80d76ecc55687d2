// The pixels of an X display as they are drawn, for timing what a user would see.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace dovrel::bench {

class Screen {
 public:
  // Opens `display` (":N") and prepares a shared-memory image of its root window; stops the
  // benchmark when either fails.
  explicit Screen(const std::string& display);
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;
  ~Screen();

  // Reads the whole screen, one 32-bit value per pixel, in rows from the top; the pixels are
  // valid until the next grab.
  std::span<const uint32_t> grab();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The number of pixels in which two grabs of one screen differ.
size_t differing_pixels(std::span<const uint32_t> a, std::span<const uint32_t> b);

}  // namespace dovrel::bench
