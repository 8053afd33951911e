// A database file that cannot be written where it lies: a read-only disk, a file marked
// read-only, or a file or folder this account may not change.
#include "core/db/places/read_only_place.hpp"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "core/db/files/open_database.hpp"
#include "core/db/places/place_check.hpp"

namespace velk::core::db {

bool is_read_only_place(const std::filesystem::path& path) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  struct statvfs disk{};
  if (::statvfs(path.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0) return true;
  if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return true;
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  return ::access(path.c_str(), W_OK) != 0 || ::access(folder.c_str(), W_OK | X_OK) != 0;
}

velk::Expected<Database, CoreError> open_for_looking_only(const std::filesystem::path& path) {
  if (auto place = check_file_place(path)) return std::unexpected(errors::BadPlace{path, *place});
  auto db = open_read_only(path);
  if (!db && db.error().as<errors::NeedsMigration>()) {
    return std::unexpected(errors::CannotOpen{
        path,
        "it is read-only and was made by an older version of Velkora, so it cannot be brought up to date "
        "where it is. Copy it to a folder you can change, and open the copy"});
  }
  return db;
}

}  // namespace velk::core::db
