// What a backup or restore run that was killed part-way leaves beside a database and in its
// backups folder.
#pragma once

#include <filesystem>
#include <vector>

namespace velk::core::backup {

// Removes a restore's pending copy that no readable marker names (staging was killed before or
// while its marker was written, so nothing will ever finish it) with such a cut marker, and the
// SQLite side files ("-journal", "-wal",
// "-shm") of a snapshot's unfinished copy in `folder`; nothing else. Called at opening with the
// database claimed and no backup running. Answers what was removed.
std::vector<std::filesystem::path> remove_backup_leftovers(const std::filesystem::path& database,
                                                           const std::filesystem::path& folder);

}  // namespace velk::core::backup
