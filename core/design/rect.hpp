// Rect: where an item stands on a form, in grid squares.
#pragma once

#include <cstdint>
#include "core/json/json.hpp"

namespace velk::core::design {

struct Rect {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t w = 0;
  std::uint16_t h = 0;
  bool operator==(const Rect&) const = default;
};

constexpr auto describe(json::For<Rect>) {
  namespace j = json;
  return j::record("Rect", j::member("x", &Rect::x), j::member("y", &Rect::y), j::member("w", &Rect::w),
                   j::member("h", &Rect::h));
}

}  // namespace velk::core::design
