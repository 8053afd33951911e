// What makes an SQLite file one of ours: its application id and format number; the program version
// written beside them is core/db/formats/program_version.hpp.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::db {

// "VLK" and a zero byte in file order.
inline constexpr std::int32_t velk_application_id = 0x564C4B00;
// The layout of the _sys_ tables this build writes; 1 to 18 are migrated when opened.
inline constexpr std::int32_t current_format = 19;

}  // namespace velk::core::db
