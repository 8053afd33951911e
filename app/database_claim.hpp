// The database claim: an exclusive lock on "<file>.lock" that keeps every other window of every
// running copy of the program out of a database file, and the presence note beside it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "app/window_errors.hpp"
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
// classic per-process lock), so a second window of this same process is kept out too.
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

  // Whether the file at the database's path is another than the one a window last opened under
  // this lock (noted in the lock file: its device, inode and making time); false when none was
  // noted or the place cannot be written. A run killed after its file was deleted leaves that
  // file's log at the path, which must not be replayed onto a file put there since.
  bool another_file_than_noted() const;
  // Notes the file at the database's path now as the one this lock's window opened.
  void note_file() const;

 private:
  void release();
  std::filesystem::path database_;
  int fd_ = -1;
};

// Takes the lock without waiting, or tells who holds it ("file.alreadyOpen",
// "here.openNotShared", "here.sharedHere"). Writes the presence note only when the ".host"
// folder exists. Nothing here writes to the database file itself.
velk::Expected<DatabaseLock, WindowError> claim_database(const std::filesystem::path& database,
                                                         const ClaimIdentity& identity);

}  // namespace velk::app
