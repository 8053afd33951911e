// The database claim: an exclusive lock on "<file>.lock" that keeps every other window of every
// running copy of the program out of a database file, and the presence note beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "app/window_errors.hpp"
#include "core/db/files/file_claim.hpp"
#include "core/db/files/log_owner.hpp"
#include "core/expected.hpp"
#include "core/json/json.hpp"

namespace velk::app {

namespace json = core::json;

// How another program of this computer reaches the window sharing a database: the host's port,
// its certificate's fingerprint, and the secret the same-computer pairing proof is keyed with.
struct HereShare {
  std::uint16_t port = 0;
  std::string fingerprint;
  std::string secret;
  bool operator==(const HereShare&) const = default;
};
constexpr auto describe(json::For<HereShare>) {
  return json::record("HereShare", json::member("port", &HereShare::port),
                      json::member("fingerprint", &HereShare::fingerprint), json::member("secret", &HereShare::secret));
}

// "open-here.json" in the database's ".host" folder: who has the file open on this computer, and
// while that window shares it, how to join it. Only this account may read it: it holds the secret.
struct Presence {
  std::string person;
  std::string since;                 // local "%Y-%m-%d %H:%M:%S"
  std::string release;               // "1.7.5"
  std::optional<HereShare> sharing;  // left out while not shared
  bool operator==(const Presence&) const = default;
};
constexpr auto describe(json::For<Presence>) {
  return json::record("Presence", json::member("person", &Presence::person), json::member("since", &Presence::since),
                      json::member("release", &Presence::release),
                      json::member("sharing", &Presence::sharing, json::omit_default));
}

struct ClaimIdentity {
  std::string person;   // the local user name
  std::string release;  // this program's version
};

// "<file>.lock", "<file>.host" and "<file>.host/open-here.json".
std::filesystem::path lock_file_for(const std::filesystem::path& database);
std::filesystem::path host_folder_for(const std::filesystem::path& database);
std::filesystem::path presence_file_for(const std::filesystem::path& database);

// The presence note of a database, none when missing or unreadable.
std::optional<Presence> read_presence(const std::filesystem::path& database);
// Records that `person` shares the database now; "since" stays when the same person had it open.
void note_sharing_presence(const std::filesystem::path& database, const ClaimIdentity& identity, HereShare share);
// Takes the sharing out of the note when it still carries this secret: a window that began sharing
// the file since keeps its own.
void clear_sharing_presence(const std::filesystem::path& database, std::string_view secret);
// The note's sharing when its fingerprint is the one of the certificate beside the file now.
std::optional<HereShare> current_here_share(const std::filesystem::path& database);

// Held for as long as a window keeps the database. An open file description's lock (not a
// classic per-process lock), so a second window of this same process is kept out too. The lock file
// lies beside the file itself, wherever the path given leads (a link followed), so one program holds
// a file however it is reached; and a claim on the file itself (`claim_the_file`) keeps out a
// window on another name of it (a hard link), whose lock file lies elsewhere. The lock file is
// only ever a regular file of this program's own making: never written through a link, nor into a
// second name of another file.
// Giving it up deletes the presence note, then closes the handle.
class DatabaseLock {
 public:
  DatabaseLock(std::filesystem::path database, int fd) : database_(std::move(database)), fd_(fd) {}
  DatabaseLock(DatabaseLock&& other) noexcept;
  DatabaseLock& operator=(DatabaseLock&& other) noexcept;
  DatabaseLock(const DatabaseLock&) = delete;
  DatabaseLock& operator=(const DatabaseLock&) = delete;
  ~DatabaseLock();

  const std::filesystem::path& database() const { return database_; }

  // The mark the last window of this file kept of its log (none when the lock file holds none, as
  // one of an older release does): with it an opening tells the file's own log, which a copy or a
  // move of the folder carries along, from another file's left at the path.
  std::optional<core::db::LogMark> kept_log_mark() const;
  // What keeps the engine's marks in the lock file from now on, and what makes them durable (the
  // file synced, and its folder once, so a power cut leaves the mark a checkpoint made the log's
  // frames durable beside). Both hold a descriptor of their own on the lock, so the claim stands for
  // as long as an engine may write.
  struct LogMarkKeeping {
    core::db::FileSeen::MarkKeeper keep;
    core::db::FileSeen::MarkSettler settle;
  };
  LogMarkKeeping log_mark_keeper(std::string database_id) const;
  // What notes in the lock file the logs an engine's stop set aside, so that the next opening
  // names them as it names its own; and those it noted, taken out of the lock file once read.
  std::function<void(const std::vector<std::filesystem::path>&)> set_aside_keeper() const;
  std::vector<std::filesystem::path> take_noted_set_aside();

  // Claims the file itself, once it exists, and again once a staged restore put another in its
  // place or a create made it: refused in the words a second window is, when another holds it
  // under any name.
  velk::Expected<void, WindowError> claim_the_file();

 private:
  void release();
  std::filesystem::path database_;
  int fd_ = -1;
  core::db::FileClaim file_;
};

// Takes the lock without waiting, or tells who holds it ("file.alreadyOpen",
// "here.openNotShared", "here.sharedHere"). Writes the presence note only when the ".host"
// folder exists. Nothing here writes to the database file itself.
velk::Expected<DatabaseLock, WindowError> claim_database(const std::filesystem::path& database,
                                                         const ClaimIdentity& identity);

}  // namespace velk::app
