// A chosen folder of saved mail files: its listing, and reading one listed file without following
// a link out of it.
#include "app/messages/mail_folder.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "core/db/files/owned_descriptor.hpp"

#include "core/db/sqlite/text_collation.hpp"
#include "core/json/path_text.hpp"
#include "core/mail/files/mail_file_reader.hpp"
#include "core/mail/files/mail_limits.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/errors/to_command_error.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::app {
namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

int open_folder(const std::filesystem::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

core::value::CommandError folder_unreadable(const std::string& folder) {
  return core::value::CommandError::invalid(
             fmt::format("The folder {} can't be read. Check that it is still there and that you "
                         "may open it. Then choose it again.",
                         folder))
      .with_said(core::value::said("messages.folderUnreadable", {{"folder", folder}}));
}

core::value::CommandError file_unreadable(std::string_view name) {
  const std::string shown = core::value::lossy_utf8(name);
  return core::value::CommandError::invalid(
             fmt::format(
                 "\u201c{}\u201d can't be read. It may have been moved, or be open in another program. Bring the "
                 "folder in again.",
                 shown))
      .with_said(core::value::said("messages.fileUnreadable", {{"name", shown}}));
}

bool ends_with_ignoring_case(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() &&
         core::value::same_ignoring_ascii_case(text.substr(text.size() - ending.size()), ending);
}

}  // namespace

bool is_plain_file_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x20 || byte == 0x7F || name[i] == '/' || name[i] == '\\' || name[i] == ':') return false;
    // U+0080 to U+009F are C2 80 to C2 9F in UTF-8.
    if (byte == 0xC2 && i + 1 < name.size()) {
      const auto next = static_cast<unsigned char>(name[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

bool has_mail_file_ending(std::string_view name) {
  return ends_with_ignoring_case(name, ".eml") || ends_with_ignoring_case(name, ".msg");
}

velk::Expected<core::mail::MessageFolderListing, core::value::CommandError> list_message_folder(
    const std::filesystem::path& folder) {
  core::mail::MessageFolderListing listing;
  // The folder and its names as the page carries them, byte for byte (path_text.hpp): the page
  // names them back to read the files.
  listing.folder = core::json::path_text(folder.native());
  const std::string shown = core::value::lossy_utf8(folder.native());
  const int fd = open_folder(folder);
  if (fd < 0) return std::unexpected(folder_unreadable(shown));
  std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    ::close(fd);
    return std::unexpected(folder_unreadable(shown));
  }
  struct Found {
    std::string lowered;
    core::mail::MessageFolderFile file;
  };
  std::vector<Found> found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat about{};
    const bool regular =
        ::fstatat(::dirfd(dir.get()), entry->d_name, &about, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(about.st_mode);
    if (!regular || !is_plain_file_name(name) || !has_mail_file_ending(name)) {
      ++listing.others;
      continue;
    }
    std::string carried = core::json::path_text(name);
    found.push_back({core::db::lower_text(core::value::lossy_utf8(name)),
                     {std::move(carried), static_cast<std::uint64_t>(about.st_size)}});
  }
  std::ranges::sort(found, [](const Found& a, const Found& b) {
    return a.lowered != b.lowered ? a.lowered < b.lowered : a.file.name < b.file.name;
  });
  for (Found& f : found) listing.files.push_back(std::move(f.file));
  return listing;
}

velk::Expected<core::mail::ByteList, core::value::CommandError> read_folder_file(const std::filesystem::path& folder,
                                                                                 std::string_view listed) {
  const std::string name = core::json::path_of_text(listed);
  if (!is_plain_file_name(name) || !has_mail_file_ending(name)) return std::unexpected(file_unreadable(name));
  const core::db::OwnedDescriptor dir(open_folder(folder));
  if (dir.fd < 0) return std::unexpected(file_unreadable(name));
  // Opened relative to the folder and never through a link; a FIFO must not hold the read up.
  const core::db::OwnedDescriptor file(::openat(dir.fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.fd < 0) return std::unexpected(file_unreadable(name));
  struct stat about{};
  if (::fstat(file.fd, &about) != 0 || !S_ISREG(about.st_mode)) return std::unexpected(file_unreadable(name));
  return read_mail_descriptor(file.fd, static_cast<std::uint64_t>(about.st_size), core::value::lossy_utf8(name));
}

velk::Expected<core::mail::ByteList, core::value::CommandError> read_mail_descriptor(int fd, std::uint64_t measured,
                                                                                     std::string_view name) {
  const std::uint64_t limit = core::mail::largest_mail_file;
  if (measured > limit)
    return std::unexpected(core::value::to_command_error(core::mail::mail_too_large(name, measured)));
  // Read to the end, not to the size measured: a file still being saved grows meanwhile, and
  // filing it cut short would say nothing. One byte past the limit is enough to refuse it.
  constexpr std::size_t step = 65'536;
  core::mail::ByteList bytes;
  bytes.reserve(static_cast<std::size_t>(measured));
  for (;;) {
    const std::size_t have = bytes.size();
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(step, limit + 1 - have));
    bytes.resize(have + want);
    const ssize_t got = ::read(fd, bytes.data() + have, want);
    if (got < 0) {
      if (errno == EINTR) {
        bytes.resize(have);
        continue;
      }
      return std::unexpected(file_unreadable(name));
    }
    bytes.resize(have + static_cast<std::size_t>(got));
    if (got == 0) break;
    if (bytes.size() > limit) {
      struct stat now{};
      const std::uint64_t size = ::fstat(fd, &now) == 0
                                     ? std::max<std::uint64_t>(static_cast<std::uint64_t>(now.st_size), bytes.size())
                                     : bytes.size();
      return std::unexpected(core::value::to_command_error(core::mail::mail_too_large(name, size)));
    }
  }
  return bytes;
}

}  // namespace velk::app
