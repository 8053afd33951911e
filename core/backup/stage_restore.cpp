// Staging and cancelling a restore.
#include "core/backup/stage_restore.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include "core/backup/restore_marker.hpp"
#include "core/backup/restore_points.hpp"
#include "core/backup/snapshot_check.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/db/files/file_ops.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {
namespace {

velk::Expected<void, BackupError> to_write_ahead_log(const std::filesystem::path& copy) {
  auto opened = Connection::open(copy.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!opened) return std::unexpected(BackupError::io(copy.string() + ": " + sqlite_error_text(opened.error())));
  auto mode = opened->first_text("PRAGMA journal_mode = WAL");
  if (!mode) return std::unexpected(BackupError::io(copy.string() + ": " + sqlite_error_text(mode.error())));
  return {};
}

}  // namespace

std::int64_t system_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

velk::Expected<PendingRestore, BackupError> stage_restore(const std::filesystem::path& database,
                                                          const BackupSettings& settings, std::string_view stamp,
                                                          const SecondsClock& clock) {
  auto examined = examine_restore_point(database, settings, stamp);
  if (!examined) return std::unexpected(examined.error());
  return stage_examined(database, settings, *examined, clock);
}

velk::Expected<PendingRestore, BackupError> stage_examined(const std::filesystem::path& database,
                                                           const BackupSettings& settings,
                                                           const StagedRestore& examined, const SecondsClock& clock) {
  if (!examined.can_restore) {
    return std::unexpected(BackupError::message(fmt::format(
        "the backup from {} is damaged and was not restored. Nothing has been changed.", examined.point.stamp)));
  }
  const std::filesystem::path& file = examined.file;
  auto info = read_snapshot_info(file);
  if (!info) {
    return std::unexpected(
        BackupError::message(fmt::format("{} cannot be used to restore from: {}. Nothing has been changed.",
                                         file.string(), backup_error_text(info.error()))));
  }
  if (has_blocking_problem(info->problems)) {
    return std::unexpected(
        BackupError::message(fmt::format("{} is damaged and was not restored. Nothing has been changed.\n{}",
                                         file.string(), problem_list(info->problems, "  ", "\n"))));
  }
  const std::filesystem::path pending = pending_copy_path(database);
  const std::int64_t now = clock();
  std::uint64_t n = now > 0 ? static_cast<std::uint64_t>(now) : 0;
  while (file_is_there(replaced_copy_path(database, n))) ++n;
  const PendingRestore marker{pending, replaced_copy_path(database, n), file, info->taken_at.value_or("")};

  std::error_code ec;
  std::filesystem::remove(pending, ec);
  if (auto copied = copy_to_work_in(file, pending, database); !copied)
    return std::unexpected(BackupError::io(pending.string() + ": " + copied.error()));
  // A snapshot is kept in the rollback journal's mode, to be one file in the backups folder; the
  // copy that becomes the database takes the write-ahead log's, as the database it replaces had.
  if (auto logged = to_write_ahead_log(pending); !logged) return std::unexpected(logged.error());
  // The copy is on the disk before the marker names it, so a crash never leaves a marker over a
  // half-written copy.
  if (auto synced = sync_file(pending); !synced)
    return std::unexpected(BackupError::io(pending.string() + ": " + synced.error()));
  if (auto written = write_restore_marker(database, marker); !written) return std::unexpected(written.error());
  velk::ignore(remove_fetched_copies(settings, database),
               "the restore is staged; fetched copies left behind are removed with the next restore's leftovers");
  return marker;
}

velk::Expected<void, BackupError> cancel_restore(const std::filesystem::path& database,
                                                 const BackupSettings& settings) {
  std::error_code ignored;
  if (auto marker = read_restore_marker(database)) std::filesystem::remove(marker->pending, ignored);
  std::filesystem::remove(restore_marker_path(database), ignored);
  auto removed = remove_fetched_copies(settings, database);
  if (!removed) return std::unexpected(removed.error());
  return {};
}

}  // namespace velk::core::backup
