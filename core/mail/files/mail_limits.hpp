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

// Bytes kept of one field of a message's headers, its folded lines included, and of a subject:
// past them, what a field says is clipped anyway (a subject at 4,096 characters, which 64 KiB of
// encoded words of a few characters each still hold), while decoding 700,000 encoded words would
// cost hundreds of megabytes. The other fields keep room for the 5,000 recipients kept of a list.
inline constexpr std::size_t longest_header_field = 1 << 20;
inline constexpr std::size_t longest_subject_field = 64 << 10;

// Entries kept of one To or Cc header (groups flattened); the rest are left out.
inline constexpr std::size_t most_recipients = 5'000;

}  // namespace velk::core::mail
