// Claiming a database file for one window.
#include "app/opening/database_claim.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

#include "app/app_data/app_data_file.hpp"
#include "app/journal.hpp"
#include "core/db/files/file_ops.hpp"
#include "core/db/files/owned_descriptor.hpp"
#include "core/db/places/read_only_place.hpp"
#include "core/db/files/side_files.hpp"
#include "core/json/path_text.hpp"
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
  // Shared here only while the sharing it names answers, with the certificate beside the file. The
  // page joins at the path it is told, so that path is carried byte for byte.
  if (presence->sharing && here_share_answers(database, *presence->sharing)) {
    return window_error::SharedHere{
        who + " has " + path + " open on this computer, and shares it. Sign in to work in it with them.",
        core::value::Said{"here.sharedHere", {{"path", core::json::path_text(database.native())}, {"who", who}}}};
  }
  return window_error::said_refusal(
      who + " has " + path + " open on this computer, and it is not shared. Ask " + who +
          " to press Start sharing on the Sharing screen, or to close the database. Then open it again here.",
      "here.openNotShared", {{"path", path}, {"who", who}});
}

// What lies where the lock file goes and is not one of ours, in words that say how to clear it.
WindowError lock_in_the_way(const std::filesystem::path& database, const std::filesystem::path& lock,
                            const char* what) {
  const std::string path = database.string();
  const std::string where = lock.string();
  return window_error::said_refusal(
      where + " is " + what + ", where Velkora keeps the lock file of " + path +
          ". Move it away or remove it (nothing of the database is in it), then open the database again.",
      "file.lockInTheWay", {{"path", path}, {"lock", where}});
}

// Opens the lock file, making it when missing, only as a regular file: never through a link (a
// dangling one would make its target, another would write the mark into what it points at), a
// folder or a device. Whether it is a second name of another file is told once it is locked, so a
// window that holds it is named first.
velk::Expected<int, int> open_lock_file(const std::filesystem::path& lock_path) {
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
  if (fd < 0) return std::unexpected(errno);
  struct stat info{};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::unexpected(ENOTSUP);
  }
  return fd;
}

bool one_name(int fd) {
  struct stat info{};
  return ::fstat(fd, &info) == 0 && info.st_nlink == 1;
}

// The words for a lock file that could not be opened as one of ours.
std::optional<const char*> what_is_in_the_way(const std::filesystem::path& lock_path) {
  struct stat info{};
  if (::lstat(lock_path.c_str(), &info) != 0) return std::nullopt;
  if (S_ISLNK(info.st_mode)) {
    struct stat target{};
    return ::stat(lock_path.c_str(), &target) == 0 ? "a link to another file" : "a link to nothing";
  }
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (!S_ISREG(info.st_mode)) return "not a file";
  if (info.st_nlink != 1) return "a second name of another file";
  return std::nullopt;
}

}  // namespace

std::filesystem::path lock_file_for(const std::filesystem::path& database) {
  // A link, or a folder reached through one, leads to the same file as its real path; the lock
  // goes beside the file itself, where SQLite puts its log, so both roads meet at one claim.
  return with_suffix(core::db::where_the_file_lies(database), ".lock");
}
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
    : database_(std::move(other.database_)), fd_(std::exchange(other.fd_, -1)), file_(std::move(other.file_)) {}

DatabaseLock& DatabaseLock::operator=(DatabaseLock&& other) noexcept {
  if (this != &other) {
    release();
    database_ = std::move(other.database_);
    fd_ = std::exchange(other.fd_, -1);
    file_ = std::move(other.file_);
  }
  return *this;
}

velk::Expected<void, WindowError> DatabaseLock::claim_the_file() {
  const std::filesystem::path file = core::db::where_the_file_lies(database_);
  if (fd_ < 0 || file_.holds(file)) return {};
  auto claimed = core::db::FileClaim::take(file);
  if (claimed) {
    file_ = std::move(*claimed);
    return {};
  }
  // A file that cannot be claimed so (one SQLite opens for reading only) keeps the claim beside
  // its name alone, as before there was one on the file.
  if (claimed.error() == core::db::FileClaimRefused::no_claim) return {};
  return std::unexpected(held_elsewhere(database_));
}

DatabaseLock::~DatabaseLock() { release(); }

std::optional<core::db::LogMark> DatabaseLock::kept_log_mark() const {
  if (fd_ < 0) return std::nullopt;
  char text[1024] = {};
  const ssize_t got = ::pread(fd_, text, sizeof text - 1, 0);
  if (got <= 0) return std::nullopt;
  return core::db::read_log_mark(std::string_view(text, static_cast<std::size_t>(got)));
}

namespace {

// The lock file's text: its mark, and any notes after it; a longer file is no lock file of ours.
constexpr std::size_t lock_text_limit = 64 * 1024;

std::string lock_text(int fd) {
  std::string text(lock_text_limit, '\0');
  const ssize_t got = ::pread(fd, text.data(), text.size(), 0);
  text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return text;
}

}  // namespace

std::function<void(const std::vector<std::filesystem::path>&)> DatabaseLock::set_aside_keeper() const {
  if (fd_ < 0) return {};
  auto lock = std::make_shared<core::db::OwnedDescriptor>(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
  if (lock->fd < 0) return {};
  return [lock](const std::vector<std::filesystem::path>& aside) {
    // After the mark, which a stopping engine writes no more.
    const std::string text = lock_text(lock->fd) + core::db::set_aside_note_text(aside);
    if (text.size() > lock_text_limit) return;
    if (::pwrite(lock->fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return;
    velk::ignore(::fdatasync(lock->fd),
                 "a log set aside but not noted is still kept beside the file; only the next opening's word of it is "
                 "lost");
  };
}

std::vector<std::filesystem::path> DatabaseLock::take_noted_set_aside() {
  std::vector<std::filesystem::path> noted;
  if (fd_ < 0) return noted;
  const std::optional<core::db::SetAsideNotes> notes = core::db::read_set_aside_notes(lock_text(fd_));
  if (!notes) return noted;
  const std::filesystem::path folder = core::db::where_the_file_lies(database_).parent_path();
  for (const std::string& name : notes->names) {
    std::error_code ec;
    if (std::filesystem::exists(folder / name, ec)) noted.push_back(folder / name);
  }
  velk::ignore(::ftruncate(fd_, static_cast<off_t>(notes->from)), "a note left is only told again at the next opening");
  return noted;
}

DatabaseLock::LogMarkKeeping DatabaseLock::log_mark_keeper(std::string database_id) const {
  if (fd_ < 0) return {};
  struct Kept {
    Kept(int fd, std::optional<core::db::LogMark> mark, std::filesystem::path file)
        : lock(fd), last(std::move(mark)), lock_file(std::move(file)) {}
    core::db::OwnedDescriptor lock;
    std::mutex marks;                         // the keeper's look and the settling meet here
    std::optional<core::db::LogMark> last;    // the mark written last
    std::optional<core::db::LogMark> synced;  // the one last made durable by this run
    std::filesystem::path lock_file;
    bool folder_synced = false;
  };
  auto kept = std::make_shared<Kept>(::fcntl(fd_, F_DUPFD_CLOEXEC, 0), kept_log_mark(), lock_file_for(database_));
  if (kept->lock.fd < 0) return {};
  LogMarkKeeping keeping;
  keeping.keep = [kept, id = std::move(database_id)](const core::db::FileSeen::Header& header,
                                                     const core::db::FileSeen::LogState& log) {
    std::lock_guard hold(kept->marks);
    core::db::LogMark mark = core::db::next_log_mark(kept->last, id, header, log);
    if (kept->last == mark) return;
    const std::string text = core::db::log_mark_text(mark);
    // Written whole over the old mark, which has the same length, then cut to it: a run killed at
    // any moment leaves one whole mark or, after an older release, a note no mark is read from.
    if (::pwrite(kept->lock.fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return;
    velk::ignore(::ftruncate(kept->lock.fd, static_cast<off_t>(text.size())),
                 "an older release's longer note left past the mark is never read as one");
    kept->last = std::move(mark);
  };
  keeping.settle = [kept] {
    std::optional<core::db::LogMark> now;
    bool first = false;
    {
      std::lock_guard hold(kept->marks);
      if (!kept->last || (kept->folder_synced && !core::db::mark_to_sync(kept->synced, *kept->last))) return;
      now = kept->last;
      first = !kept->folder_synced;
    }
    // A mark the disk did not keep leaves the log judged by its frames alone, which never loses it
    // but may cost the opening a check of the whole file; the next settling tries again.
    if (::fdatasync(kept->lock.fd) != 0) return;
    // The lock file may be new: its name is durable once its folder is synced, once a run.
    if (first && !core::db::sync_folder_of(kept->lock_file)) return;
    std::lock_guard hold(kept->marks);
    kept->synced = std::move(now);
    kept->folder_synced = true;
  };
  return keeping;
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
  auto opened = open_lock_file(lock_path);
  if (!opened) {
    const int error = opened.error();
    if (auto what = what_is_in_the_way(lock_path)) return std::unexpected(lock_in_the_way(database, lock_path, *what));
    // Where the lock cannot be made, on a read-only disk or in a folder this account may not
    // change, no window can write the file either: it opens for looking, with nothing to keep apart.
    if ((error == EROFS || error == EACCES || error == EPERM) && core::db::is_read_only_place(database))
      return DatabaseLock(database, -1);
    return std::unexpected(window_error::Io{lock_path.string() + ": " + std::strerror(error)});
  }
  const int fd = *opened;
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
  if (!one_name(fd)) {
    ::close(fd);
    return std::unexpected(lock_in_the_way(database, lock_path, "a second name of another file"));
  }
  DatabaseLock lock(database, fd);
  // A file there now is claimed at once, so a window on another of its names is refused before
  // anything is written; one still to be made is claimed once it is.
  std::error_code ec;
  if (std::filesystem::exists(database, ec)) {
    if (auto claimed = lock.claim_the_file(); !claimed) return std::unexpected(claimed.error());
  }
  if (std::filesystem::is_directory(host_folder_for(database), ec)) {
    write_presence(database, Presence{identity.person, local_time_text(), identity.release, std::nullopt});
  }
  return lock;
}

}  // namespace velk::app
