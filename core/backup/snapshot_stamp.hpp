// Reading and writing the stamp of a snapshot's name: "20271031-002000Z" (the instant, in UTC) as
// snapshots are named now, "20260820-170000" (the local time, without its offset) as they were named
// before, either with "-02" to "-99" after it for a repeat.
//
// A local stamp cannot tell the two halves of the hour a clock change makes twice apart, so the
// snapshot taken last might be listed, kept and restored as if it were older than one taken an hour
// before it. Snapshots are therefore named, ordered and kept by the instant each was taken, and
// shown in the local time of that instant with its offset beside it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/backup/backup_records.hpp"

namespace velk::core::backup {

// A stamp is eight digits, "-", six digits, an optional "Z", then optionally "-" and two digits
// from 02 to 99.
bool is_snapshot_stamp(std::string_view stamp);

// The instant the stamp names, in seconds since 1970, when its parts lie in their ranges (month
// 1-12, day 1-31, hour 0-23, minute and second 0-59). A stamp without "Z" is read in this
// computer's zone; in the hour a clock change makes twice it is one of the two, as the system's
// clock reads it, since the name does not say which.
std::optional<std::int64_t> snapshot_instant(std::string_view stamp);

// The stamp in this computer's local time with that time's offset from UTC; none when
// `snapshot_instant` gives none. A local stamp keeps the time it names.
std::optional<SnapshotStamp> read_snapshot_stamp(std::string_view stamp);

// The stamp of a snapshot taken at the instant (seconds since 1970): its UTC time with "Z".
std::string snapshot_stamp_at(std::int64_t unix_seconds);

// The local date and time at the instant, with its offset.
SnapshotStamp local_time_at(std::int64_t unix_seconds);

// Whether the snapshot stamped `a` was taken before the one stamped `b`: by instant (a stamp that
// names none comes first), then by the repeat's number, then by the text.
bool taken_before(std::string_view a, std::string_view b);

}  // namespace velk::core::backup
