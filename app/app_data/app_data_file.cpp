// Reading and replacing the application-data files.
#include "app/app_data/app_data_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/db/files/file_ops.hpp"

namespace velk::app {
namespace {

// The file descriptor of the sibling, closed on every path out.
class OpenFile {
 public:
  explicit OpenFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  // Closes now, so that a failing close is seen.
  bool close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string written_error(const std::filesystem::path& file, std::string_view reason) {
  return file.string() + " could not be written: " + std::string(reason);
}

}  // namespace

std::optional<std::string> read_app_data_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

std::filesystem::path sibling_file(const std::filesystem::path& file, std::string_view temp_extension) {
  std::filesystem::path sibling = file;
  sibling.replace_extension(std::string(".") + std::string(temp_extension));
  return sibling;
}

velk::Expected<void, std::string> write_beside_and_move(const std::filesystem::path& file,
                                                        std::string_view temp_extension, std::string_view text) {
  std::filesystem::path sibling = sibling_file(file, temp_extension);
  auto failed = [&sibling](std::string reason) -> velk::Expected<void, std::string> {
    std::error_code ignored;
    std::filesystem::remove(sibling, ignored);
    return std::unexpected(std::move(reason));
  };
  // A sibling left behind is removed, not written through: in a shared folder it could be a link
  // planted to make this write land in another file.
  {
    std::error_code ignored;
    std::filesystem::remove(sibling, ignored);
  }
  {
    OpenFile out(sibling);
    if (out.fd() < 0) return std::unexpected(std::string(std::strerror(errno)));
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      ssize_t n = ::write(out.fd(), p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return failed(std::strerror(errno));
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    if (!out.close()) return failed(std::strerror(errno));
  }
  if (auto placed = core::db::put_in_place(sibling, file); !placed) return failed(placed.error());
  return {};
}

velk::Expected<void, std::string> replace_app_data_file(const std::filesystem::path& file,
                                                        std::string_view temp_extension, std::string_view text) {
  std::filesystem::path folder = file.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(folder.string() + " could not be made: " + ec.message());
  }
  if (auto written = write_beside_and_move(file, temp_extension, text); !written)
    return std::unexpected(written_error(file, written.error()));
  return {};
}

}  // namespace velk::app
