// What makes an SQLite file one of ours: its application id, format number and program version.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::db {

// "VLK" and a zero byte in file order.
inline constexpr std::int32_t velk_application_id = 0x564C4B00;
// The layout of the _sys_ tables this build writes; 1 to 18 are migrated when opened.
inline constexpr std::int32_t current_format = 19;
// The version written as created_by into new files.
inline constexpr std::string_view program_version = "1.7.5";

}  // namespace velk::core::db
