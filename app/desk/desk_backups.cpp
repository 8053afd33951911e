// A window's backup and restore steps: the open database's path and settings handed to the backups.
#include "app/desk/desk.hpp"
#include "core/backup/other_copies.hpp"
#include "core/backup/restore_points.hpp"
#include "core/backup/stage_restore.hpp"
#include "core/value/file_place.hpp"

namespace velk::app {
namespace {

// A refusal said in the person's words reaches the page with its key; any other failure as its text.
WindowError backup_error(const core::backup::BackupError& error) {
  return window_error::Backup{core::backup::backup_error_text(error), error.said};
}

WindowError on_host(HostConnection& host) {
  return window_error::Message{"the database lives on " + host.server() +
                               " — backups and restore belong to the machine holding the file"};
}

}  // namespace

velk::Expected<std::optional<BackupStatus>, WindowError> Desk::backup_status() {
  std::scoped_lock hold(slot_lock_);
  if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
  // With nothing open no backups run: the page says so rather than showing a failure.
  LocalDatabase* here = local();
  if (!here || !here->backups) return std::optional<BackupStatus>{};
  return std::optional<BackupStatus>(here->backups->status());
}

velk::Expected<RestorePoints, WindowError> Desk::restore_points() {
  std::scoped_lock hold(slot_lock_);
  if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
  LocalDatabase* here = local();
  if (!here) return std::unexpected(window_error::NothingOpen{});
  return core::backup::local_restore_points(here->path, here->backup_settings);
}

velk::Expected<RestorePoints, WindowError> Desk::offsite_restore_points() {
  std::filesystem::path path;
  core::backup::BackupSettings settings;
  {
    std::scoped_lock hold(slot_lock_);
    if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
    LocalDatabase* here = local();
    if (!here) return std::unexpected(window_error::NothingOpen{});
    path = here->path;
    settings = here->backup_settings;
  }
  // Listed with the slot let go: a store that is slow or never answers holds up nothing else of the window.
  return core::backup::offsite_restore_points(path, settings);
}

velk::Expected<StagedRestore, WindowError> Desk::examine_restore_point(std::string_view stamp) {
  std::scoped_lock hold(slot_lock_);
  if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
  LocalDatabase* here = local();
  if (!here) return std::unexpected(window_error::NothingOpen{});
  auto examined = core::backup::examine_restore_point(here->path, here->backup_settings, stamp);
  if (!examined) return std::unexpected(backup_error(examined.error()));
  return std::move(*examined);
}

velk::Expected<PendingRestore, WindowError> Desk::stage_restore(std::string_view stamp) {
  std::scoped_lock hold(slot_lock_);
  if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
  LocalDatabase* here = local();
  if (!here) return std::unexpected(window_error::NothingOpen{});
  auto staged = core::backup::stage_restore(here->path, here->backup_settings, stamp);
  if (!staged) return std::unexpected(backup_error(staged.error()));
  return std::move(*staged);
}

velk::Expected<void, WindowError> Desk::cancel_restore() {
  std::scoped_lock hold(slot_lock_);
  if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
  LocalDatabase* here = local();
  if (!here) return std::unexpected(window_error::NothingOpen{});
  auto cancelled = core::backup::cancel_restore(here->path, here->backup_settings);
  if (!cancelled) return std::unexpected(backup_error(cancelled.error()));
  return {};
}

velk::Expected<OtherCopies, WindowError> Desk::other_copies() {
  std::filesystem::path path;
  core::backup::BackupSettings settings;
  {
    std::scoped_lock hold(slot_lock_);
    if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
    LocalDatabase* here = local();
    if (!here) return std::unexpected(window_error::NothingOpen{});
    path = here->path;
    settings = here->backup_settings;
  }
  return core::backup::other_copies(path, settings);
}

velk::Expected<StagedRestore, WindowError> Desk::examine_other_copy(std::string_view copy) {
  std::scoped_lock hold(slot_lock_);
  if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
  LocalDatabase* here = local();
  if (!here) return std::unexpected(window_error::NothingOpen{});
  auto examined = core::backup::examine_other_copy(here->path, here->backup_settings, copy);
  if (!examined) return std::unexpected(backup_error(examined.error()));
  return std::move(*examined);
}

velk::Expected<PendingRestore, WindowError> Desk::stage_other_copy(std::string_view copy) {
  std::scoped_lock hold(slot_lock_);
  if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
  LocalDatabase* here = local();
  if (!here) return std::unexpected(window_error::NothingOpen{});
  auto staged = core::backup::stage_other_copy(here->path, here->backup_settings, copy);
  if (!staged) return std::unexpected(backup_error(staged.error()));
  return std::move(*staged);
}

velk::Expected<std::string, WindowError> Desk::restore_other_copy_as_new(std::string_view copy,
                                                                         const std::string& path) {
  std::scoped_lock hold(slot_lock_);
  if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
  LocalDatabase* here = local();
  if (!here) return std::unexpected(window_error::NothingOpen{});
  auto written = core::backup::restore_other_copy_as_new(here->path, here->backup_settings, copy, path);
  if (!written) return std::unexpected(backup_error(written.error()));
  return core::value::display_path(*written);
}

}  // namespace velk::app
