// The log and shared-memory files beside a database file.
#include "core/db/files/side_files.hpp"

#include <sys/stat.h>

#include <string>
#include <system_error>

#include "core/db/files/file_ops.hpp"

namespace velk::core::db {

std::filesystem::path where_the_file_lies(const std::filesystem::path& database) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::weakly_canonical(database, ec);
  return ec || real.empty() ? database : real;
}

std::vector<SideFile> side_files_at(const std::filesystem::path& database) {
  std::vector<SideFile> found;
  const std::filesystem::path file = where_the_file_lies(database);
  for (const char* end : {"-wal", "-shm"}) {
    std::filesystem::path side = file;
    side += end;
    struct stat info{};
    if (::stat(side.c_str(), &info) != 0) continue;
    found.push_back({side, info.st_dev, info.st_ino});
  }
  return found;
}

std::vector<std::filesystem::path> clear_side_files_of_a_gone_file(const std::vector<SideFile>& had, bool copied_in) {
  std::vector<std::filesystem::path> set_aside;
  for (const SideFile& side : had) {
    struct stat info{};
    if (::stat(side.path.c_str(), &info) != 0 || info.st_dev != side.device || info.st_ino != side.inode) continue;
    std::error_code ignored;
    if (copied_in) {
      std::filesystem::remove(side.path, ignored);
      continue;
    }
    for (int n = 1; n < 1000; ++n) {
      std::filesystem::path aside = side.path;
      aside += ".set-aside-" + std::to_string(n);
      if (std::filesystem::exists(aside, ignored)) continue;
      std::filesystem::rename(side.path, aside, ignored);
      if (!ignored) set_aside.push_back(aside);
      break;
    }
  }
  // A power cut must not bring a log taken away back to its name, to be replayed onto the file there.
  if (!had.empty())
    velk::ignore(sync_folder_of(had.front().path),
                 "a folder that cannot be flushed keeps the names as lasting as its disk makes them");
  return set_aside;
}

std::vector<std::filesystem::path> set_aside_side_files(const std::filesystem::path& database) {
  return clear_side_files_of_a_gone_file(side_files_at(database), false);
}

}  // namespace velk::core::db
