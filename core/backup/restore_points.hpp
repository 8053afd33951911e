// The restore points of a database, here and off the machine, and examining one of them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/backup/backup_error.hpp"
#include "core/backup/backup_records.hpp"
#include "core/backup/backup_settings.hpp"
#include "core/backup/snapshot_stamp.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {

// Today's stamp from SQLite's clock on a connection of its own; "00000000-000000" on failure.
std::string current_stamp(const std::filesystem::path& database);

// The live database's id, read on a connection of its own; empty when it has none or cannot be read.
std::string live_database_id(const std::filesystem::path& database);

// Days since 1970-01-01 in the proleptic Gregorian calendar.
std::int64_t day_number(std::int32_t year, std::uint32_t month, std::uint32_t day);
// Whole days from `at` to `today`; 0 when today's stamp could not be read.
std::int64_t days_between(const std::optional<SnapshotStamp>& today, const SnapshotStamp& at);

// The points newest first, with the store's description and error and the staged restore.
RestorePoints restore_points(const std::filesystem::path& database, const BackupSettings& settings);
// The same with today's stamp given.
RestorePoints restore_points_on(const std::filesystem::path& database, const BackupSettings& settings,
                                std::string_view today);
// The points on this computer with the store's description and the staged restore, the store
// left unasked: a slow or silent store never holds up the copies at hand.
RestorePoints local_restore_points(const std::filesystem::path& database, const BackupSettings& settings);
// Only the copies in the store (or why it could not list them), each marked off the machine alone;
// nothing when no store is set up.
RestorePoints offsite_restore_points(const std::filesystem::path& database, const BackupSettings& settings);
RestorePoints offsite_restore_points_on(const std::filesystem::path& database, const BackupSettings& settings,
                                        std::string_view today);

// Makes the point's file available here (fetching it when it is only in the store), reads it
// and warns about what restoring it would change.
velk::Expected<StagedRestore, BackupError> examine_restore_point(const std::filesystem::path& database,
                                                                 const BackupSettings& settings,
                                                                 std::string_view stamp);

// "<stem>-fetched-<stamp>.vlk" in the backup folder.
std::filesystem::path fetched_copy_path(const std::filesystem::path& database, const BackupSettings& settings,
                                        std::string_view stamp);

// Deletes the database's fetched copies; the first failed deletion ends it.
velk::Expected<std::vector<std::filesystem::path>, BackupError> remove_fetched_copies(
    const BackupSettings& settings, const std::filesystem::path& database);

}  // namespace velk::core::backup
