// The copies of other databases of this file name: a lost computer's in the store, a backups folder
// carried over from another computer. They are never this database's restore points, yet a person
// can always reach them: listed apart, examined, and restored as a new database file, or into this
// database while it holds no table yet, never over one that holds work.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/backup/backup_error.hpp"
#include "core/backup/backup_records.hpp"
#include "core/backup/backup_settings.hpp"
#include "core/backup/stage_restore.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {

// Whether the database holds no table of the person's yet (a file made moments ago); a file that
// cannot be read is taken to hold work.
bool holds_no_table(const std::filesystem::path& database);

// The other databases' copies of the stem, here and in the store, newest first; one kept in both
// (the same stamp and database) is listed once. A store that cannot be listed is said in
// off_machine_error and its copies are missing.
OtherCopies other_copies(const std::filesystem::path& database, const BackupSettings& settings);
OtherCopies other_copies_on(const std::filesystem::path& database, const BackupSettings& settings,
                            std::string_view today);

// Makes the copy named by `copy` (its key in the store, or its path here, as listed) available
// here, fetching it when it is only in the store, and reads what it holds.
velk::Expected<StagedRestore, BackupError> examine_other_copy(const std::filesystem::path& database,
                                                              const BackupSettings& settings, std::string_view copy);

// Stages the copy to take this database's place at the next opening; refused unless the database
// holds no table yet.
velk::Expected<PendingRestore, BackupError> stage_other_copy(const std::filesystem::path& database,
                                                             const BackupSettings& settings, std::string_view copy,
                                                             const SecondsClock& clock = system_seconds);

// Writes the copy as a new database file at `target`, where nothing may be yet; the copy is
// whole on the disk before it takes that name. The file keeps the id of the database it is a copy
// of, so that database's copies are its own restore points once it is opened.
velk::Expected<std::filesystem::path, BackupError> restore_other_copy_as_new(const std::filesystem::path& database,
                                                                             const BackupSettings& settings,
                                                                             std::string_view copy,
                                                                             const std::filesystem::path& target);

}  // namespace velk::core::backup
