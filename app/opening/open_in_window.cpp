// Opening or creating a database for a window.
#include "app/opening/open_in_window.hpp"

#include <sqlite3.h>

#include <system_error>

#include "app/opening/restore_exchange.hpp"
#include "cloud/attach_offsite_store.hpp"
#include "core/backup/backup_leftovers.hpp"
#include "core/backup/backup_settings.hpp"
#include "core/db/files/create_database.hpp"
#include "core/db/files/file_still_here.hpp"
#include "core/db/files/leftovers.hpp"
#include "core/db/files/log_owner.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/open_database.hpp"
#include "core/db/places/read_only_place.hpp"
#include "core/db/files/side_files.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/errors/sqlite_error.hpp"
#include "core/expected.hpp"

namespace velk::app {
namespace {

WindowError core_error(const core::value::CoreError& error) { return window_error::Database{error.text()}; }

// A file SQLite finds damaged, or one shorter than its own first page says, is pointed at the
// restore points beside it, which are the way back.
bool shows_damage(const core::value::CoreError& error) {
  if (const auto* sqlite = error.as<core::value::errors::Sqlite>()) {
    const int code = sqlite->error.primary_code();
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
  }
  if (const auto* cannot = error.as<core::value::errors::CannotOpen>())
    return cannot->why.find(core::value::damaged_file_words) != std::string::npos;
  if (const auto* said = error.as<core::value::errors::Said>()) return shows_damage(*said->source);
  if (const auto* at = error.as<core::value::errors::At>()) return shows_damage(*at->source);
  return false;
}

WindowError opening_error(const std::filesystem::path& path, const core::value::CoreError& error) {
  std::string text = error.text();
  if (shows_damage(error) || core::db::file_cut_short(path)) {
    const std::filesystem::path backups = core::backup::backup_folder_for(path);
    // Two sentences, the reason and the way back.
    if (!text.empty() && text.back() != '.') text += '.';
    text += " " + core::value::display_path(path) + " is damaged: its restore points are in the folder " +
            core::value::display_path(backups) +
            " beside it. Open the newest of them to check it holds what you need, then restore from it.";
  }
  return window_error::Database{std::move(text)};
}

velk::Expected<core::db::Database, WindowError> create_file(const std::filesystem::path& path,
                                                            const std::string& name) {
  if (path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(window_error::Io{path.parent_path().string() + ": " + ec.message()});
  }
  auto db = core::db::create_database_file(path, name);
  if (!db) return std::unexpected(core_error(db.error()));
  return std::move(*db);
}

// Whether a create of `path` that was killed left its half-made file beside it.
bool killed_create_beside(const std::filesystem::path& path) {
  std::error_code ec;
  const std::string base = path.filename().string();
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (core::db::is_work_name(it->path().filename().string(), base, "creating")) return true;
  }
  return false;
}

}  // namespace

BackupStarter automatic_backups(std::function<void(std::string_view)> journal) {
  return
      [journal = std::move(journal)](const std::filesystem::path& path, const core::backup::BackupSettings& settings) {
        return std::make_unique<core::backup::BackupThread>(path, settings, core::backup::BackupLoopHooks{{}, journal});
      };
}

velk::Expected<OpenedInWindow, WindowError> open_in_window(const OpenRequest& request, const ClaimIdentity& identity,
                                                           const EngineFactory& make_engine,
                                                           const BackupStarter& start_backups) {
  const std::filesystem::path& path = request.path;
  std::error_code ec;
  bool marker = read_restore_marker(path).has_value();
  if (!marker && !request.create_as && !std::filesystem::exists(path, ec)) {
    // A create killed before its file took the name leaves the half-made file under a work name
    // beside it; with the path claimed no run of ours is still making it, so it goes now rather
    // than at the next create here.
    // Only then is the name claimed: nothing is made beside a name that never held a file.
    if (killed_create_beside(path)) {
      // The claim is held while the leftovers go.
      const auto claimed = claim_database(path, identity);
      if (claimed)
        velk::ignore(core::db::remove_killed_work_files(path),
                     "leftovers that cannot be removed now are removed at the next opening");
    }
    return std::unexpected(window_error::no_database_at(path));
  }
  // Read-only looks may come first: a folder gets no lock file beside it.
  if (!marker && std::filesystem::is_directory(path, ec))
    return std::unexpected(core_error(core::value::errors::CannotOpen{path.string(), "it is a folder, not a file"}));

  // A file that cannot be written where it lies is opened for looking only, and nothing is
  // written beside it; it is said so at opening, not at the first change.
  // A restore point picked in the open dialog is looked at, never worked in: a change into it would
  // change the point, and the window would start keeping backups of a backup inside its folder.
  const bool restore_point = !marker && core::backup::is_backup_copy(path);
  const bool read_only = restore_point || (!marker && core::db::is_read_only_place(path));

  // Everything from here on may write, so the file is ours first; nothing claims a restore point,
  // which no window writes, so no lock is left in the backups folder.
  auto lock = restore_point ? velk::Expected<DatabaseLock, WindowError>(DatabaseLock(path, -1))
                            : claim_database(path, identity);
  if (!lock) return std::unexpected(lock.error());

  OpenReport report;
  report.database = path;
  report.read_only = read_only;
  if (!read_only) {
    auto restored = finish_staged_restore(path);
    if (!restored) return std::unexpected(window_error::Backup{restored.error()});
    report.restore = *restored;
    // A restore puts another file at the path: that one is claimed now, before anything writes.
    if (auto claimed = lock->claim_the_file(); !claimed) return std::unexpected(claimed.error());
    // Only now, with the file claimed and any staged restore finished, is nothing of ours still
    // making these: what killed runs left half-made is removed by its exact names.
    velk::ignore(core::db::remove_killed_work_files(path),
                 "leftovers that cannot be removed now are removed at the next opening");
    // A run killed after its file left the path, or another file copied or moved over it since,
    // leaves that file's log and shared memory here, and SQLite would replay them onto whatever file
    // lies here now. The lock file keeps the mark the last window's engine kept of its log: a log
    // shown to be another file's is set aside, never deleted, and the person told; any other is
    // this file's, carried along by a copy or a move of the folder, and SQLite replays it.
    // A log with no mark of its round to go by (a power cut that kept the log's frames and not the
    // mark, no lock file, an older release's note) is replayed only once the file reads whole
    // through it; one that breaks a file that is whole without it was written onto another.
    const core::db::LogOwner owner = core::db::log_owner(path, lock->kept_log_mark());
    const bool whole_through = owner == core::db::LogOwner::unproven && core::db::reads_whole_through_log(path);
    const bool whole_alone =
        owner == core::db::LogOwner::unproven && !whole_through && core::db::reads_whole_alone(path);
    // A file that reads whole neither through the log nor without it is damaged whoever the log's:
    // nothing is written into it, and the log stays beside it for whoever mends it.
    if (owner == core::db::LogOwner::unproven && !whole_through && !whole_alone)
      return std::unexpected(
          opening_error(path, core::value::errors::CannotOpen{path, std::string(core::value::damaged_file_words)}));
    if (owner == core::db::LogOwner::another || whole_alone)
      report.logs_set_aside = core::db::set_aside_side_files(path);
    report.log_checked = whole_through;
    // The logs the last window's stop set aside (a file copied over it, one that left its path)
    // are named as this opening's own are.
    for (std::filesystem::path& noted : lock->take_noted_set_aside()) report.logs_set_aside.push_back(std::move(noted));
  }

  velk::Expected<core::db::Database, WindowError> db = std::unexpected(window_error::no_database_at(path));
  if (std::filesystem::exists(path, ec)) {
    if (std::filesystem::is_directory(path, ec))
      return std::unexpected(core_error(core::value::errors::CannotOpen{path.string(), "it is a folder, not a file"}));
    auto opened = read_only ? core::db::open_for_looking_only(path)
                            : core::db::open_database_file(path, core::schema::rebuild_view_at_opening);
    if (!opened) return std::unexpected(opening_error(path, opened.error()));
    db = std::move(*opened);
  } else if (request.create_as) {
    db = create_file(path, *request.create_as);
    report.created = db.has_value();
  }
  if (!db) return std::unexpected(db.error());
  if (report.created) {
    if (auto claimed = lock->claim_the_file(); !claimed) return std::unexpected(claimed.error());
  }

  auto name = core::db::meta_value(db->connection, "display_name");
  if (!name) return std::unexpected(core_error(name.error()));
  report.display_name = name->value_or("");
  auto id = core::db::read_database_id(db->connection);
  if (!id) return std::unexpected(core_error(id.error()));
  report.database_id = *id;
  // The backups of this file start below, so until then no snapshot of it is in the making: what a
  // killed run left in its backups folder goes, every unfinished copy the file's id does not say is
  // another database's, whenever the run was cut.
  if (!read_only) {
    velk::ignore(core::backup::remove_backup_leftovers(path, core::backup::backup_folder_for(path),
                                                       report.database_id.value_or("")),
                 "leftovers that cannot be removed now are removed at the next opening");
  }
  report.backups = core::backup::backup_folder_for(path);
  // A file put back by a staged restore carries the moment its backup was taken; the desks that
  // connect again are told it.
  std::optional<std::string> restored_to;
  if (report.restore) {
    auto taken = core::db::meta_value(db->connection, "backup_taken_at");
    if (!taken) return std::unexpected(core_error(taken.error()));
    restored_to = taken->value_or("");
  }

  auto engine = make_engine(std::move(*db));
  if (!engine) return std::unexpected(opening_error(path, engine.error()));
  if (!read_only) {
    if (auto shared = (*engine)->shared_engine()) {
      auto keeping = lock->log_mark_keeper(report.database_id.value_or(""));
      shared->file_seen.keep_marks_with(std::move(keeping.keep), std::move(keeping.settle));
      shared->file_seen.keep_set_aside_with(lock->set_aside_keeper());
      shared->restored_to = std::move(restored_to);
    }
  }
  report.unfinished_imports = (*engine)->unfinished_imports();
  core::backup::BackupSettings settings = core::backup::default_backup_settings(path);
  // A broken offsite.json never keeps the database from opening: the backups run without a store.
  if (auto attached = cloud::attach_offsite_store(path, settings); !attached) {
    report.off_machine_error = attached.error();
  } else {
    settings = std::move(*attached);
  }
  if (settings.store) report.off_machine = settings.store->describe();
  // A file nobody can change here needs no new copies, and its backups folder could not be made.
  std::unique_ptr<core::backup::BackupThread> backups =
      start_backups && !read_only ? start_backups(path, settings) : nullptr;
  report.backups_running = backups != nullptr;
  return OpenedInWindow{
      LocalDatabase{path, std::move(*lock), std::move(*engine), std::move(settings), std::move(backups)},
      std::move(report)};
}

}  // namespace velk::app
