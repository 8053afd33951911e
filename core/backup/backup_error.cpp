// The text of a backup error.
#include "core/backup/backup_error.hpp"

#include "core/value/errors/file_place.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::backup {

const SqliteError* sqlite_failure_in(const CoreError& error) {
  if (const auto* e = error.as<errors::Sqlite>()) return &e->error;
  if (const auto* e = error.as<errors::Said>()) return sqlite_failure_in(*e->source);
  if (const auto* e = error.as<errors::At>()) return sqlite_failure_in(*e->source);
  return nullptr;
}

BackupError BackupError::of_backup_copy(const CoreError& error, const std::filesystem::path& folder) {
  const SqliteError* failure = sqlite_failure_in(error);
  const std::optional<DiskFault> fault = failure ? disk_fault(*failure) : std::nullopt;
  const std::string where = display_path(folder);
  if (fault == DiskFault::full) {
    return message("the disk that holds the backups (" + where +
                       ") is full, so this backup was not taken; the database is as it was. Free some space on that "
                       "disk, and the next backup is taken by itself",
                   value::said("backup.diskFull", {{"folder", where}}));
  }
  if (fault == DiskFault::failing) {
    return message("the disk that holds the backups (" + where +
                       ") did not read or write as asked (an input/output error), so this backup was not taken; the "
                       "database is as it was. Check that the disk is connected and working; the next backup is "
                       "tried by itself",
                   value::said("backup.diskFailing", {{"folder", where}}));
  }
  return database(error);
}

std::string backup_error_text(const BackupError& error) {
  switch (error.kind) {
    case BackupError::Kind::io: return "io: " + error.text;
    case BackupError::Kind::core: return "database: " + error.text;
    case BackupError::Kind::json: return "json: " + error.text;
    case BackupError::Kind::message: break;
  }
  return error.text;
}

}  // namespace velk::core::backup
