// A window's backup and restore steps: the open database's path and settings handed to the backups.
#include "app/desk/desk.hpp"
#include "core/backup/other_copies.hpp"
#include "core/backup/restore_points.hpp"
#include "core/backup/stage_restore.hpp"
#include "core/engine/desks/restore_waiting.hpp"
#include "core/json/path_text.hpp"
#include "core/value/errors/file_place.hpp"

#include <type_traits>

namespace velk::app {
namespace {

// A refusal said in the person's words reaches the page with its key; any other failure as its text.
WindowError backup_error(const core::backup::BackupError& error) {
  return window_error::Backup{core::backup::backup_error_text(error), error.said};
}

template <class T>
velk::Expected<T, WindowError> in_window_words(velk::Expected<T, core::backup::BackupError> done) {
  if (!done) return std::unexpected(backup_error(done.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*done);
  }
}

// The engine serving the desks refuses their changes from before the staging writes its files, and
// tells them of the staged restore at once, so no desk's change is acknowledged that the restore
// would throw away; a staging that failed lets them go on.
template <class Stage>
velk::Expected<PendingRestore, WindowError> told_to_desks(LocalDatabase& here, Stage stage) {
  std::shared_ptr<core::engine::Engine> engine = here.engine->shared_engine();
  if (!engine) return stage();
  const std::optional<std::string> before = core::engine::hold_for_staging(*engine);
  velk::Expected<PendingRestore, WindowError> staged = stage();
  core::engine::staging_ended(*engine, before, staged ? std::optional<std::string>(staged->staged_at) : std::nullopt);
  return staged;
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

velk::Expected<LocalDatabase*, WindowError> Desk::backups_here() {
  if (HostConnection* host = connection()) return std::unexpected(on_host(*host));
  LocalDatabase* here = local();
  if (!here) return std::unexpected(window_error::NothingOpen{});
  return here;
}

velk::Expected<Desk::BackupPlace, WindowError> Desk::backup_place() {
  std::scoped_lock hold(slot_lock_);
  auto here = backups_here();
  if (!here) return std::unexpected(here.error());
  return BackupPlace{(*here)->path, (*here)->backup_settings};
}

velk::Expected<RestorePoints, WindowError> Desk::restore_points() {
  std::scoped_lock hold(slot_lock_);
  auto here = backups_here();
  if (!here) return std::unexpected(here.error());
  return core::backup::local_restore_points((*here)->path, (*here)->backup_settings);
}

velk::Expected<RestorePoints, WindowError> Desk::offsite_restore_points() {
  // Listed with the slot let go: a store that is slow or never answers holds up nothing else of the window.
  auto place = backup_place();
  if (!place) return std::unexpected(place.error());
  return core::backup::offsite_restore_points(place->path, place->settings);
}

velk::Expected<StagedRestore, WindowError> Desk::examine_restore_point(std::string_view stamp) {
  std::scoped_lock hold(slot_lock_);
  auto here = backups_here();
  if (!here) return std::unexpected(here.error());
  return in_window_words(core::backup::examine_restore_point((*here)->path, (*here)->backup_settings, stamp));
}

velk::Expected<PendingRestore, WindowError> Desk::stage_restore(std::string_view stamp) {
  std::scoped_lock hold(slot_lock_);
  auto here = backups_here();
  if (!here) return std::unexpected(here.error());
  return told_to_desks(**here, [&] {
    return in_window_words(core::backup::stage_restore((*here)->path, (*here)->backup_settings, stamp));
  });
}

velk::Expected<void, WindowError> Desk::cancel_restore() {
  std::scoped_lock hold(slot_lock_);
  auto here = backups_here();
  if (!here) return std::unexpected(here.error());
  auto cancelled = in_window_words(core::backup::cancel_restore((*here)->path, (*here)->backup_settings));
  if (cancelled) {
    if (auto engine = (*here)->engine->shared_engine()) core::engine::note_restore_withdrawn(*engine);
  }
  return cancelled;
}

velk::Expected<OtherCopies, WindowError> Desk::other_copies() {
  auto place = backup_place();
  if (!place) return std::unexpected(place.error());
  return core::backup::other_copies(place->path, place->settings);
}

velk::Expected<StagedRestore, WindowError> Desk::examine_other_copy(std::string_view copy) {
  std::scoped_lock hold(slot_lock_);
  auto here = backups_here();
  if (!here) return std::unexpected(here.error());
  return in_window_words(core::backup::examine_other_copy((*here)->path, (*here)->backup_settings, copy));
}

velk::Expected<PendingRestore, WindowError> Desk::stage_other_copy(std::string_view copy) {
  std::scoped_lock hold(slot_lock_);
  auto here = backups_here();
  if (!here) return std::unexpected(here.error());
  return told_to_desks(**here, [&] {
    return in_window_words(core::backup::stage_other_copy((*here)->path, (*here)->backup_settings, copy));
  });
}

velk::Expected<std::string, WindowError> Desk::restore_other_copy_as_new(std::string_view copy,
                                                                         const std::string& path) {
  std::scoped_lock hold(slot_lock_);
  auto here = backups_here();
  if (!here) return std::unexpected(here.error());
  auto written = core::backup::restore_other_copy_as_new((*here)->path, (*here)->backup_settings, copy, path);
  if (!written) return std::unexpected(backup_error(written.error()));
  return core::json::path_text(written->native());  // the page opens the file at this text
}

}  // namespace velk::app
