// The backup folder and the settings a database starts with.
#include "core/backup/backup_settings.hpp"

#include "core/backup/snapshot_stamp.hpp"
#include "core/db/places/share_on_open.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::backup {

// A stem that is not UTF-8 reads with U+FFFD where its bytes are not text, so the backups folder
// and the snapshots' names are text a person can read and a store can key. A twin whose name
// differs only in such a byte shares them safely: a snapshot is known as its database's by the id
// it holds, never by its name.
std::string database_stem(const std::filesystem::path& database) {
  std::string stem = lossy_utf8(database.stem().native());
  return stem.empty() ? std::string("database") : stem;
}

std::filesystem::path backup_folder_for(const std::filesystem::path& database) {
  const std::filesystem::path parent = database.has_parent_path() ? database.parent_path() : std::filesystem::path(".");
  return parent / (database_stem(database) + " Backups");
}

bool is_backup_copy(const std::filesystem::path& file) {
  constexpr std::string_view tail = " Backups";
  const std::string folder = lossy_utf8(file.parent_path().filename().native());
  if (folder.size() <= tail.size() || !folder.ends_with(tail)) return false;
  const std::string stem = folder.substr(0, folder.size() - tail.size());
  const std::string name = lossy_utf8(file.filename().native());
  if (!name.starts_with(stem + "-") || !name.ends_with(".vlk")) return false;
  std::string_view stamp = std::string_view(name).substr(stem.size() + 1, name.size() - stem.size() - 1 - 4);
  if (stamp.starts_with("fetched-")) stamp.remove_prefix(8);
  return read_snapshot_stamp(stamp).has_value();
}

BackupSettings default_backup_settings(const std::filesystem::path& database) {
  BackupSettings settings;
  settings.folder = backup_folder_for(database);
  settings.computer = core::db::this_computer_name();
  return settings;
}

}  // namespace velk::core::backup
