// Adding counts without wrapping: a sum past the largest count stays at it.
#pragma once

#include <cstdint>
#include <limits>

#include "core/namespaces.hpp"

namespace velk::core::value {

// An offset near the top of the range still reads as past the last record.
inline std::uint64_t saturating_sum(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

}  // namespace velk::core::value
