// Files only this account may read: the host folder, its key and its presence file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/db/files/file_ops.hpp"
#include "net/tls/identity.hpp"

namespace velk::net {
namespace {

NetError io_error(const std::filesystem::path& path, int code) {
  return NetError::io(path.string() + ": " + std::strerror(code));
}

}  // namespace

velk::Expected<void, NetError> make_private_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return std::unexpected(NetError::io(folder.string() + ": " + ec.message()));
  // An older folder may have been made with the default mode; the key must not be readable by others.
  if (::chmod(folder.c_str(), 0700) != 0) return std::unexpected(io_error(folder, errno));
  return {};
}

velk::Expected<void, NetError> write_private_file(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::path temporary = file;
  temporary += ".tmp";
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(io_error(temporary, errno));
  std::size_t done = 0;
  int failed = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failed = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 && failed == 0) failed = errno;
  if (failed != 0) {
    ::unlink(temporary.c_str());
    return std::unexpected(io_error(file, failed));
  }
  if (auto placed = core::db::put_in_place(temporary, file); !placed) {
    ::unlink(temporary.c_str());
    return std::unexpected(NetError::io(file.string() + ": " + placed.error()));
  }
  return {};
}

}  // namespace velk::net
