// The largest whole number a double holds exactly, and every whole number below it.
#pragma once

#include <cstdint>

#include "core/namespaces.hpp"

namespace velk::core::value {

inline constexpr std::int64_t exact_double_limit = 9007199254740992;  // 2^53

}  // namespace velk::core::value
