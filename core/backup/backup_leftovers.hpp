// What a backup or restore run that was killed part-way leaves beside a database and in its
// backups folder.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace velk::core::backup {

// Removes a restore's pending copy that no readable marker names (staging was killed before or
// while its marker was written, so nothing will ever finish it) with such a cut marker, and every
// unfinished copy of a snapshot of the database in `folder` ("<stem>-<stamp>.vlk.unfinished") with
// its SQLite side files ("-journal", "-wal", "-shm"); nothing else. A copy that holds another id than
// `database_id` (`snapshot_is_own`) is another database's, of the same stem, and stays. Called at
// opening with the database claimed and no backup of it running, so no copy of it is in the making
// whatever the moment its last run was cut. Answers what was removed.
std::vector<std::filesystem::path> remove_backup_leftovers(const std::filesystem::path& database,
                                                           const std::filesystem::path& folder,
                                                           std::string_view database_id = {});

}  // namespace velk::core::backup
