// Text files: written beside themselves and renamed, read whole with a size limit.
#include "shell/text_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "core/db/files/file_ops.hpp"
#include "core/value/text/utf8.hpp"
#include "core/value/errors/file_place.hpp"
#include "shell/random_source.hpp"

namespace velk::shell {
namespace {

namespace fs = std::filesystem;

std::string reason(int error) { return std::generic_category().message(error); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  int release_and_close() {
    const int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

}  // namespace

velk::Expected<void, std::string> write_text_beside(const fs::path& given, std::string_view text) {
  std::error_code ec;
  fs::path target = given;
  if (fs::is_symlink(given, ec)) {
    target = fs::canonical(given, ec);
    if (ec) return std::unexpected(reason(ec.value()));
  }
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const fs::path part = folder / fmt::format(".{}.{}.part", target.filename().string(), random_hex(6));

  // A replaced file keeps its permissions; a new one gets the usual ones (umask applies).
  mode_t mode = 0666;
  struct stat existing{};
  if (::stat(target.c_str(), &existing) == 0) mode = existing.st_mode & 07777;

  FileDescriptor fd(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (fd.get() < 0) return std::unexpected(reason(errno));
  const auto fail = [&](int error) {
    fs::remove(part, ec);
    return std::unexpected(reason(error));
  };
  if (::stat(target.c_str(), &existing) == 0 && ::fchmod(fd.get(), mode) != 0) return fail(errno);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd.get(), text.data() + written, text.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    written += static_cast<std::size_t>(n);
  }
  if (fd.release_and_close() != 0) return fail(errno);
  if (auto placed = core::db::put_in_place(part, target); !placed) {
    fs::remove(part, ec);
    return std::unexpected(placed.error());
  }
  return {};
}

velk::Expected<std::string, std::string> read_template_text(const fs::path& path, std::string_view shown) {
  const auto unreadable = [&](std::string_view why) {
    return std::unexpected(fmt::format("{} could not be read: {}", shown, why));
  };
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return unreadable(reason(errno));
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  if (size > template_size_limit) {
    return std::unexpected(
        fmt::format("{} is too large to be a template ({} MB); a template is the design of an app, not its records",
                    shown, size / 1'048'576));
  }
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return unreadable(reason(errno));
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return unreadable(reason(errno));
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // The file may grow after its size was read; the limit holds for what is read.
    if (text.size() > template_size_limit) {
      return std::unexpected(
          fmt::format("{} is too large to be a template ({} MB); a template is the design of an app, not its records",
                      shown, text.size() / 1'048'576));
    }
  }
  if (!core::value::is_valid_utf8(text)) return unreadable("stream did not contain valid UTF-8");
  return text;
}

}  // namespace velk::shell
