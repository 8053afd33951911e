// Reading and changing "recent.json" under its lock.
#include "app/app_data/recent_file.hpp"

#include "app/app_data/desktop_files.hpp"
#include "app/journal.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/db/files/carry_identity.hpp"
#include "core/db/formats/migrations.hpp"
#include "core/expected.hpp"

namespace velk::app {
namespace {

std::vector<RecentDatabase> freshened(std::vector<RecentDatabase> list) {
  return fresh_recent_entries(std::move(list), [](const std::string& p) { return is_set_aside(p); });
}

}  // namespace

bool is_set_aside(const std::filesystem::path& path) {
  return core::db::parse_migration_copy_name(path) || core::backup::is_replaced_copy(path);
}

velk::Expected<void, std::string> RecentFile::remember(const std::filesystem::path& file,
                                                       const std::filesystem::path& database, std::string display_name,
                                                       std::optional<std::string> database_id) {
  const std::string absolute = absolute_database_path(database.string());
  std::scoped_lock hold(lock_);
  std::vector<RecentDatabase> list = read_recent_file(file);
  remember_in_list(list, RecentDatabase{absolute, std::move(display_name), local_time_text(), true,
                                        std::move(database_id), is_set_aside(absolute)});
  return write_recent_file(file, list);
}

velk::Expected<void, std::string> RecentFile::forget(const std::filesystem::path& file, const std::string& database) {
  const std::string absolute = absolute_database_path(database);
  std::scoped_lock hold(lock_);
  std::vector<RecentDatabase> list = read_recent_file(file);
  if (!forget_in_list(list, absolute)) return {};
  return write_recent_file(file, list);
}

std::vector<RecentDatabase> RecentFile::load(const std::filesystem::path& file) {
  std::scoped_lock hold(lock_);
  std::vector<RecentDatabase> list = read_recent_file(file);
  bool changed = false;
  for (RecentDatabase& entry : list) {
    if (entry.database_id || !is_there(entry.path)) continue;
    if (auto id = core::db::read_file_database_id(entry.path)) {
      entry.database_id = std::move(*id);
      changed = true;
    }
  }
  // A failed write only means the ids are looked up again next time.
  if (changed)
    velk::ignore(write_recent_file(file, list), "the recent list is a convenience; nothing else depends on it");
  return freshened(std::move(list));
}

std::vector<RecentDatabase> RecentFile::read_fresh(const std::filesystem::path& file) {
  return freshened(read_recent_file(file));
}

}  // namespace velk::app
