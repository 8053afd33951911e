// The files a staged restore leaves beside a database, and completing it at the next opening.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/backup/backup_error.hpp"
#include "core/backup/backup_records.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {

// In the database's folder: its whole file name, ".", and the suffix.
std::filesystem::path sibling_with_suffix(const std::filesystem::path& database, std::string_view suffix);
std::filesystem::path restore_marker_path(const std::filesystem::path& database);
std::filesystem::path pending_copy_path(const std::filesystem::path& database);
std::filesystem::path replaced_copy_path(const std::filesystem::path& database, std::uint64_t n);

// Only the names staging writes: "<database>.replaced-<n>.vlk" with n as staging writes it.
bool is_replaced_copy(const std::filesystem::path& path);

// A missing or unreadable marker, or any other text, reads as none.
std::optional<PendingRestore> read_restore_marker(const std::filesystem::path& database);
// Written in place and flushed to the disk with its folder.
velk::Expected<void, BackupError> write_restore_marker(const std::filesystem::path& database,
                                                       const PendingRestore& pending);

// Renames the file, then its "-wal" and "-shm" companions that exist. A companion that cannot
// be moved is an error too, and what moved goes back: a log parted from its file would be
// deleted or replayed into the wrong one.
velk::Expected<void, BackupError> move_with_companions(const std::filesystem::path& from,
                                                       const std::filesystem::path& to);
void remove_companions(const std::filesystem::path& database);

struct RestoreOutcome {
  std::filesystem::path restored_from;
  std::optional<std::filesystem::path> previous_database;
  bool other_database = false;
  bool operator==(const RestoreOutcome&) const = default;
};

// Puts the staged copy in place of the database and keeps the former file as the replaced
// copy; none when nothing is staged. Each step looks at the files afresh, so an interrupted
// completion resumes where it stopped; a failed move, a restored file that cannot take the
// replaced file's numbering and identity (a full or failing disk), or a replaced file that cannot
// give them for want of room, keeps the marker for the next opening.
// A staged copy that is not a sound database of this program is abandoned. The caller holds
// the database's lock file and has no connection to it yet.
velk::Expected<std::optional<RestoreOutcome>, BackupError> complete_pending_restore(
    const std::filesystem::path& database);

}  // namespace velk::core::backup
