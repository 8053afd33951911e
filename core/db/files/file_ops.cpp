// File moves that never leave a half-written file where a finished one is expected.
#include "core/db/files/file_ops.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace velk::core::db {

velk::Expected<void, std::string> rename_no_replace(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    sync_parent_folder(to);
    return {};
  }
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(std::string(std::strerror(errno)));
  // File systems without RENAME_NOREPLACE: a hard link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(std::string(std::strerror(errno)));
  ::unlink(from.c_str());
  sync_parent_folder(to);
  return {};
}

velk::Expected<void, std::string> sync_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  if (rc != 0) return std::unexpected(std::string(std::strerror(error)));
  return {};
}

void sync_parent_folder(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::filesystem::path work_sibling(const std::filesystem::path& path, std::string_view purpose) {
  std::array<unsigned char, 8> bytes{};
  if (::getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) {
    // Without randomness the process id still keeps concurrent runs apart.
    const auto pid = static_cast<unsigned>(::getpid());
    std::memcpy(bytes.data(), &pid, sizeof pid);
  }
  std::string suffix;
  for (unsigned char b : bytes) {
    static constexpr char hex[] = "0123456789abcdef";
    suffix += hex[b >> 4];
    suffix += hex[b & 0x0F];
  }
  std::string name = "." + path.filename().native() + "." + std::string(purpose) + "-" + suffix;
  return path.parent_path() / name;
}

void remove_database_files(const std::filesystem::path& path) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
    std::filesystem::remove(path.native() + suffix, ignored);
  }
}

bool anything_at(const std::filesystem::path& path) {
  struct stat info{};
  return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace velk::core::db
