// The backup folder and the settings a database starts with.
#include "core/backup/backup_settings.hpp"

#include "core/value/utf8.hpp"

namespace velk::core::backup {

std::string database_stem(const std::filesystem::path& database) {
  std::string stem = lossy_utf8(database.stem().native());
  return stem.empty() ? std::string("database") : stem;
}

std::filesystem::path backup_folder_for(const std::filesystem::path& database) {
  const std::filesystem::path parent = database.has_parent_path() ? database.parent_path() : std::filesystem::path(".");
  return parent / (database_stem(database) + " Backups");
}

BackupSettings default_backup_settings(const std::filesystem::path& database) {
  BackupSettings settings;
  settings.folder = backup_folder_for(database);
  return settings;
}

}  // namespace velk::core::backup
