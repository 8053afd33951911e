// Opening or creating a database for a window.
#include "app/open_in_window.hpp"

#include <system_error>

#include "app/restore_marker.hpp"
#include "cloud/attach_offsite_store.hpp"
#include "core/backup/backup_settings.hpp"
#include "core/db/create_database.hpp"
#include "core/db/meta.hpp"
#include "core/db/open_database.hpp"
#include "core/schema/table_view.hpp"

namespace velk::app {
namespace {

WindowError core_error(const core::value::CoreError& error) { return window_error::Database{error.text()}; }

WindowError no_database_at(const std::filesystem::path& path) {
  return window_error::MessageWithSaid{"there is no database at " + path.string(),
                                       core::value::Said{"file.noDatabaseAt", {{"path", path.string()}}}};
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
  if (!marker && !request.create_as && !std::filesystem::exists(path, ec)) return std::unexpected(no_database_at(path));
  // Read-only looks may come first: a folder gets no lock file beside it.
  if (!marker && std::filesystem::is_directory(path, ec))
    return std::unexpected(core_error(core::value::errors::CannotOpen{path.string(), "it is a folder, not a file"}));

  // Everything from here on may write, so the file is ours first.
  auto lock = claim_database(path, identity);
  if (!lock) return std::unexpected(lock.error());

  OpenReport report;
  report.database = path;
  auto restored = finish_staged_restore(path);
  if (!restored) return std::unexpected(window_error::Backup{restored.error()});
  report.restore = *restored;

  velk::Expected<core::db::Database, WindowError> db = std::unexpected(no_database_at(path));
  if (std::filesystem::exists(path, ec)) {
    if (std::filesystem::is_directory(path, ec))
      return std::unexpected(core_error(core::value::errors::CannotOpen{path.string(), "it is a folder, not a file"}));
    auto opened = core::db::open_database_file(path, core::schema::rebuild_view_at_opening);
    if (!opened) return std::unexpected(core_error(opened.error()));
    db = std::move(*opened);
  } else if (request.create_as) {
    db = create_file(path, *request.create_as);
    report.created = db.has_value();
  }
  if (!db) return std::unexpected(db.error());

  auto name = core::db::meta_value(db->connection, "display_name");
  if (!name) return std::unexpected(core_error(name.error()));
  report.display_name = name->value_or("");
  auto id = core::db::read_database_id(db->connection);
  if (!id) return std::unexpected(core_error(id.error()));
  report.database_id = *id;
  report.backups = core::backup::backup_folder_for(path);

  auto engine = make_engine(std::move(*db));
  if (!engine) return std::unexpected(core_error(engine.error()));
  report.unfinished_imports = (*engine)->unfinished_imports();
  core::backup::BackupSettings settings = core::backup::default_backup_settings(path);
  // A broken offsite.json never keeps the database from opening: the backups run without a store.
  if (auto attached = cloud::attach_offsite_store(path, settings); !attached) {
    report.off_machine_error = attached.error();
  } else {
    settings = std::move(*attached);
  }
  if (settings.store) report.off_machine = settings.store->describe();
  std::unique_ptr<core::backup::BackupThread> backups = start_backups ? start_backups(path, settings) : nullptr;
  report.backups_running = backups != nullptr;
  return OpenedInWindow{
      LocalDatabase{path, std::move(*lock), std::move(*engine), std::move(settings), std::move(backups)},
      std::move(report)};
}

}  // namespace velk::app
