// Claiming a database file for one window.
#include "app/database_claim.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "app/app_data_file.hpp"
#include "app/journal.hpp"
#include "core/db/read_only_place.hpp"
#include "net/tls/identity.hpp"
#include "net/wire/socket.hpp"
#include "core/expected.hpp"

namespace velk::app {
namespace {

std::filesystem::path with_suffix(const std::filesystem::path& database, const char* suffix) {
  std::filesystem::path out = database;
  out += suffix;
  return out;
}

bool here_share_answers(const std::filesystem::path& database, const HereShare& share) {
  if (net::host_fingerprint(database) != share.fingerprint) return false;
  auto address = net::parse_socket_address("127.0.0.1:" + std::to_string(share.port));
  return address && net::connect_within(*address, std::chrono::seconds{2}).has_value();
}

void write_presence(const std::filesystem::path& database, const Presence& presence) {
  velk::ignore(net::write_private_file(presence_file_for(database), json::to_indented_text(presence)),
               "a presence not written only means another computer is not told this one has the file open");
}

WindowError held_elsewhere(const std::filesystem::path& database) {
  std::string path = database.string();
  std::optional<Presence> presence = read_presence(database);
  if (!presence) {
    return window_error::said_refusal(
        path +
            " is already open in Velkora on this computer — in another window, or under someone else's "
            "sign-in if others use this computer too. Only one window can open a database file: to work "
            "in it together, have that window press Start sharing on the Sharing screen, then connect to "
            "it from here",
        "file.alreadyOpen", {{"path", path}});
  }
  const std::string& who = presence->person;
  // Shared here only while the sharing it names answers, with the certificate beside the file.
  if (presence->sharing && here_share_answers(database, *presence->sharing)) {
    return window_error::SharedHere{
        who + " has " + path + " open on this computer, and shares it. Sign in to work in it with them.",
        core::value::Said{"here.sharedHere", {{"path", path}, {"who", who}}}};
  }
  return window_error::said_refusal(
      who + " has " + path + " open on this computer, and it is not shared. Ask " + who +
          " to press Start sharing on the Sharing screen, or to close the database. Then open it again here.",
      "here.openNotShared", {{"path", path}, {"who", who}});
}

}  // namespace

std::filesystem::path lock_file_for(const std::filesystem::path& database) { return with_suffix(database, ".lock"); }
std::filesystem::path host_folder_for(const std::filesystem::path& database) { return with_suffix(database, ".host"); }
std::filesystem::path presence_file_for(const std::filesystem::path& database) {
  return host_folder_for(database) / "open-here.json";
}

std::optional<Presence> read_presence(const std::filesystem::path& database) {
  std::optional<std::string> text = read_app_data_file(presence_file_for(database));
  if (!text) return std::nullopt;
  auto presence = json::from_text<Presence>(*text);
  if (!presence) return std::nullopt;
  return *presence;
}

void note_sharing_presence(const std::filesystem::path& database, const ClaimIdentity& identity, HereShare share) {
  const std::optional<Presence> before = read_presence(database);
  std::string since = before && before->person == identity.person ? before->since : local_time_text();
  write_presence(database, Presence{identity.person, std::move(since), identity.release, std::move(share)});
}

void clear_sharing_presence(const std::filesystem::path& database, std::string_view secret) {
  std::optional<Presence> presence = read_presence(database);
  if (!presence || !presence->sharing || presence->sharing->secret != secret) return;
  presence->sharing.reset();
  write_presence(database, *presence);
}

std::optional<HereShare> current_here_share(const std::filesystem::path& database) {
  const std::optional<Presence> presence = read_presence(database);
  if (!presence || !presence->sharing) return std::nullopt;
  if (net::host_fingerprint(database) != presence->sharing->fingerprint) return std::nullopt;
  return presence->sharing;
}

DatabaseLock::DatabaseLock(DatabaseLock&& other) noexcept
    : database_(std::move(other.database_)), fd_(std::exchange(other.fd_, -1)) {}

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept {
  if (this != &other) {
    release();
    database_ = std::move(other.database_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DatabaseLock::~DatabaseLock() { release(); }

namespace {

// The file's device, inode and, where the file system keeps it, the time it was made: an inode
// freed by a deletion is soon given to the next file made, never at the same moment.
std::optional<std::string> identity_text(const std::filesystem::path& file) {
  struct ::statx info{};
  if (::statx(AT_FDCWD, file.c_str(), 0, STATX_INO | STATX_BTIME, &info) != 0) return std::nullopt;
  const bool born = (info.stx_mask & STATX_BTIME) != 0;
  return "file " + std::to_string(::makedev(info.stx_dev_major, info.stx_dev_minor)) + " " +
         std::to_string(info.stx_ino) + " " + std::to_string(born ? info.stx_btime.tv_sec : 0) + "." +
         std::to_string(born ? info.stx_btime.tv_nsec : 0) + "\n";
}

}  // namespace

bool DatabaseLock::another_file_than_noted() const {
  if (fd_ < 0) return false;
  char text[128] = {};
  const ssize_t got = ::pread(fd_, text, sizeof text - 1, 0);
  if (got <= 0) return false;
  const std::string noted(text, static_cast<std::size_t>(got));
  if (!noted.starts_with("file ") || !noted.ends_with('\n')) return false;
  const std::optional<std::string> now = identity_text(database_);
  return now && *now != noted;
}

void DatabaseLock::note_file() const {
  if (fd_ < 0) return;
  const std::optional<std::string> text = identity_text(database_);
  if (!text || ::ftruncate(fd_, 0) != 0) return;
  velk::ignore(::pwrite(fd_, text->data(), text->size(), 0),
               "a lock file that names no file leaves the next opening to replay the log, as SQLite would");
}

void DatabaseLock::release() {
  if (fd_ < 0) return;
  std::error_code ignored;
  std::filesystem::remove(presence_file_for(database_), ignored);
  ::close(fd_);
  fd_ = -1;
}

velk::Expected<DatabaseLock, WindowError> claim_database(const std::filesystem::path& database,
                                                         const ClaimIdentity& identity) {
  std::filesystem::path lock_path = lock_file_for(database);
  if (lock_path.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(lock_path.parent_path(), ec);
    if (ec) return std::unexpected(window_error::Io{lock_path.parent_path().string() + ": " + ec.message()});
  }
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    const int error = errno;
    // Where the lock cannot be made, on a read-only disk or in a folder this account may not
    // change, no window can write the file either: it opens for looking, with nothing to keep apart.
    if ((error == EROFS || error == EACCES || error == EPERM) && core::db::is_read_only_place(database))
      return DatabaseLock(database, -1);
    return std::unexpected(window_error::Io{lock_path.string() + ": " + std::strerror(error)});
  }
  struct ::flock whole{};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  whole.l_start = 0;
  whole.l_len = 0;  // to the end of the file, however far it grows
  if (::fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    int error = errno;
    ::close(fd);
    if (error == EAGAIN || error == EACCES) return std::unexpected(held_elsewhere(database));
    return std::unexpected(window_error::Io{lock_path.string() + ": " + std::strerror(error)});
  }
  std::error_code ec;
  if (std::filesystem::is_directory(host_folder_for(database), ec)) {
    write_presence(database, Presence{identity.person, local_time_text(), identity.release, std::nullopt});
  }
  return DatabaseLock(database, fd);
}

}  // namespace velk::app
