// The snapshot files of a backup folder: naming, listing, retention and the unfinished copies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/backup/backup_error.hpp"
#include "core/backup/snapshot_entry.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {

// A snapshot here (name: its full path) or in the store (name: its key), with its stamp and size.
using Snapshot = StoredSnapshot;

// "<stem>-<stamp>.vlk", and with "-NN" (02 to 99) for a repeated stamp.
std::string snapshot_file_name(std::string_view stem, std::string_view stamp);
std::string numbered_snapshot_file_name(std::string_view stem, std::string_view stamp, unsigned number);

// A copy is written under this name first and takes its snapshot name only once it is checked
// and on disk, so a crash never leaves a half-written file that lists as a snapshot.
std::filesystem::path unfinished_copy_path(const std::filesystem::path& snapshot);

// The first free snapshot name of the stamp in the folder; none when all 99 are taken. A name
// whose unfinished copy lies there counts as taken until the copy is tidied away.
std::optional<std::filesystem::path> free_snapshot_name(const std::filesystem::path& folder, std::string_view stem,
                                                        std::string_view stamp);

// The stem's snapshots in the folder, the one taken first first (`taken_before`); an unreadable
// folder gives none.
std::vector<Snapshot> list_snapshots(const std::filesystem::path& folder, std::string_view stem);

// The snapshots retention keeps: the `keep_recent` newest and the newest of each of the
// `keep_days` latest local days that have snapshots. `snapshots` in the order they were taken
// (`taken_before`); the answer too.
std::vector<Snapshot> retained_snapshots(const std::vector<Snapshot>& snapshots, std::uint64_t keep_recent,
                                         std::uint64_t keep_days);

// The snapshots retention does not keep, oldest first.
std::vector<Snapshot> dropped_snapshots(const std::vector<Snapshot>& snapshots, std::uint64_t keep_recent,
                                        std::uint64_t keep_days);

// Whether a snapshot in the backups folder is this database's: it holds this database's id, or
// none (taken before the database had one), or this database has none to tell by. A folder
// carried over from another computer holds another's, which are listed apart (`other_copies.hpp`).
bool snapshot_is_own(const std::filesystem::path& snapshot, std::string_view database_id);

// Deletes the stem's snapshots of this database (`snapshot_is_own`) that retention does not keep,
// oldest first; another database's, in a folder carried across, neither count nor go. The first
// failed deletion ends it. The paths removed.
velk::Expected<std::vector<std::filesystem::path>, BackupError> prune_snapshots(const std::filesystem::path& folder,
                                                                                std::string_view stem,
                                                                                std::uint64_t keep_recent,
                                                                                std::uint64_t keep_days,
                                                                                std::string_view database_id = {});

// Copies a snapshot to `to`, to be worked in as a database: the snapshot is read-only on the disk,
// and the copy takes the mode of the database file `like` (with its owner's writing) when that is
// there, else 0644. The failure is the system's text.
velk::Expected<void, std::string> copy_to_work_in(const std::filesystem::path& snapshot,
                                                  const std::filesystem::path& to, const std::filesystem::path& like);

// Deletes the copies an interrupted run left under their unfinished names; failures ignored.
void remove_unfinished_copies(const std::filesystem::path& folder, std::string_view stem);

// The file's size, 0 when it cannot be read.
std::uint64_t file_size_or_zero(const std::filesystem::path& file);

// The file's metadata can be read.
bool file_is_there(const std::filesystem::path& file);

}  // namespace velk::core::backup
