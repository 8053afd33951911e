// The claim on a database file itself.
#include "core/db/files/file_claim.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace velk::core::db {
namespace {

// Past SQLite's lock bytes (the pending byte at 1 GiB, the reserved one and the 510 shared ones),
// within the page SQLite leaves unused for them in a file that large.
constexpr off_t claim_byte = 0x40000000 + 1024;

// SQLite's unix file starts with its methods, its VFS, its record of the inode and its
// descriptor (`struct unixFile` in its source). The descriptor read from there is used only when
// it is the file at the path, open for writing: anything else is not SQLite's unix file.
int sqlite_descriptor(const Connection& holder, const struct stat& file) {
  sqlite3_vfs* vfs = nullptr;
  if (sqlite3_file_control(holder.handle(), "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || vfs == nullptr ||
      vfs->zName == nullptr || std::strcmp(vfs->zName, "unix") != 0)
    return -1;
  sqlite3_file* opened = nullptr;
  if (sqlite3_file_control(holder.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &opened) != SQLITE_OK ||
      opened == nullptr || opened->pMethods == nullptr)
    return -1;
  struct UnixFileStart {
    const sqlite3_io_methods* methods;
    sqlite3_vfs* vfs;
    void* inode;
    int fd;
  };
  UnixFileStart start{};
  std::memcpy(&start, opened, sizeof start);
  if (start.vfs != vfs || start.fd < 0) return -1;
  struct stat seen{};
  if (::fstat(start.fd, &seen) != 0 || seen.st_dev != file.st_dev || seen.st_ino != file.st_ino) return -1;
  const int mode = ::fcntl(start.fd, F_GETFL);
  if (mode < 0 || (mode & O_ACCMODE) != O_RDWR) return -1;
  return start.fd;
}

// Whether another program holds the file through SQLite, under any of its names: every connection
// in WAL mode keeps a shared lock on SQLite's lock bytes of the file itself for as long as it is
// open, which a program of any release leaves there, while its lock file and log lie beside the name
// it opened. Asked as a classic lock, which never reports this process's own.
bool sqlite_holds_it_elsewhere(int fd) {
  struct ::flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0x40000000;  // the pending byte, the reserved one and the 510 shared ones
  probe.l_len = 512;
  return ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
}

}  // namespace

velk::Expected<FileClaim, FileClaimRefused> FileClaim::take(const std::filesystem::path& database) {
  struct stat file{};
  if (::stat(database.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
    return std::unexpected(FileClaimRefused::no_claim);
  auto holder = Connection::open(database.native(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
  if (!holder) return std::unexpected(FileClaimRefused::no_claim);
  const int fd = sqlite_descriptor(*holder, file);
  if (fd < 0) return std::unexpected(FileClaimRefused::no_claim);
  struct ::flock one{};
  one.l_type = F_WRLCK;
  one.l_whence = SEEK_SET;
  one.l_start = claim_byte;
  one.l_len = 1;
  if (::fcntl(fd, F_OFD_SETLK, &one) != 0) {
    const int error = errno;
    if (error == EAGAIN || error == EACCES) return std::unexpected(FileClaimRefused::held);
    return std::unexpected(FileClaimRefused::no_claim);
  }
  if (sqlite_holds_it_elsewhere(fd)) return std::unexpected(FileClaimRefused::held);
  return FileClaim(std::move(*holder), file.st_dev, file.st_ino);
}

bool FileClaim::holds(const std::filesystem::path& database) const {
  struct stat file{};
  return held() && ::stat(database.c_str(), &file) == 0 && file.st_dev == device_ && file.st_ino == inode_;
}

}  // namespace velk::core::db
