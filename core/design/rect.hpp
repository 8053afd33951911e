// Rect: where an item stands on a form, in grid squares.
#pragma once

#include <cstdint>

namespace velk::core {

struct Rect {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t w = 0;
  std::uint16_t h = 0;
  bool operator==(const Rect&) const = default;
};

}  // namespace velk::core
