// The value of one hexadecimal digit.
#pragma once

#include "core/namespaces.hpp"

namespace velk::core::json {

// 0 to 15 for a digit of either case, -1 for any other character.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace velk::core::json
