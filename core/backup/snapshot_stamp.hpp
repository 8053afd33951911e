// Reading the local-time stamp of a snapshot's name ("20260820-170000", "-02" to "-99" after it).
#pragma once

#include <optional>
#include <string_view>

#include "core/backup/backup_records.hpp"

namespace velk::core::backup {

// A stamp is eight digits, "-", six digits, then optionally "-" and two digits from 02 to 99.
bool is_snapshot_stamp(std::string_view stamp);

// The stamp taken apart from its first 15 characters; none when it is not a stamp or a part lies
// outside its range (month 1-12, day 1-31, hour 0-23, minute and second 0-59).
std::optional<SnapshotStamp> read_snapshot_stamp(std::string_view stamp);

}  // namespace velk::core::backup
