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

#include "core/db/files/owned_descriptor.hpp"

namespace velk::core::db {

namespace {

std::string file_ops_error(int error) { return std::string(std::strerror(error)); }

// Moves `from` to `to` only when nothing exists at `to`.
velk::Expected<void, std::string> rename_no_replace(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(file_ops_error(errno));
  // File systems without RENAME_NOREPLACE: a hard link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(file_ops_error(errno));
  ::unlink(from.c_str());
  return {};
}

std::filesystem::path folder_holding(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

velk::Expected<void, std::string> put_in_place(const std::filesystem::path& from, const std::filesystem::path& to,
                                               TakingName taking, FolderFlush folder) {
  // The contents first: a name that reached the disk before them would name a torn file.
  if (auto synced = sync_file(from); !synced) return synced;
  if (taking == TakingName::only_where_free) {
    if (auto moved = rename_no_replace(from, to); !moved) return moved;
  } else if (::rename(from.c_str(), to.c_str()) != 0) {
    return std::unexpected(file_ops_error(errno));
  }
  auto named = sync_folder_of(to);
  if (!named && folder == FolderFlush::best_effort) return {};
  return named;
}

velk::Expected<void, std::string> sync_file(const std::filesystem::path& path) {
  const OwnedDescriptor opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (opened.fd < 0) return std::unexpected(file_ops_error(errno));
  if (::fsync(opened.fd) != 0) return std::unexpected(file_ops_error(errno));
  return {};
}

velk::Expected<void, std::string> sync_folder_of(const std::filesystem::path& path) {
  const OwnedDescriptor opened(::open(folder_holding(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (opened.fd < 0) return std::unexpected(file_ops_error(errno));
  // Some file systems (shared folders of virtual machines, some network ones) have no flush of a
  // folder at all and say so; there the entry is as lasting as that system makes it, which is no
  // failure of this write.
  if (::fsync(opened.fd) != 0 && errno != EINVAL && errno != ENOTSUP) return std::unexpected(file_ops_error(errno));
  return {};
}

velk::Expected<void, std::string> make_read_only(const std::filesystem::path& file) {
  struct stat folder{};
  if (::stat(folder_holding(file).c_str(), &folder) != 0) return std::unexpected(file_ops_error(errno));
  const bool private_folder = (folder.st_mode & (S_IRWXG | S_IRWXO)) == 0;
  if (::chmod(file.c_str(), private_folder ? 0400 : 0444) != 0) return std::unexpected(file_ops_error(errno));
  return {};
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
