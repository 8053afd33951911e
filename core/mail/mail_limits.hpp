// Bounds on what one mail file may hold, beyond its size and nesting: they keep hostile files
// from costing more than a real message ever does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/namespaces.hpp"

namespace velk::core::mail {

inline constexpr std::uint64_t largest_mail_file = 26'214'400;  // 25 × 1,024 × 1,024, inclusive

// MIME parts of one parse, and messages embedded anywhere in one file; more is refused as too deep.
inline constexpr std::size_t most_mail_parts = 10'000;
inline constexpr std::size_t most_embedded_messages = 1'000;

// Entries kept of one To or Cc header (groups flattened); the rest are left out.
inline constexpr std::size_t most_recipients = 5'000;

}  // namespace velk::core::mail
