// The lock held around one read-change-write of an application-data file.
#pragma once

#include <filesystem>

namespace velk::app {

// An exclusive flock on the file's name with ".lock" appended, held for the object's life. Each
// holder opens the lock file afresh, so it keeps out other threads of this program as well as
// other running copies. When the lock file cannot be made the change goes ahead unlocked rather
// than failing the command.
class AppDataLock {
 public:
  explicit AppDataLock(const std::filesystem::path& file);
  AppDataLock(const AppDataLock&) = delete;
  AppDataLock& operator=(const AppDataLock&) = delete;
  ~AppDataLock();

 private:
  int fd_ = -1;
};

}  // namespace velk::app
