// The database claim: an exclusive lock on "<file>.lock" that keeps every other window of every
// running copy of the program out of a database file, and the presence note beside it.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "app/window_errors.hpp"
#include "core/json/json.hpp"

namespace velk::app {

namespace json = core::json;

// "open-here.json" in the database's ".host" folder: who has the file open on this computer.
struct Presence {
  std::string person;
  std::string since;    // local "%Y-%m-%d %H:%M:%S"
  std::string release;  // "1.7.5"
  std::optional<std::string> sharing;  // the address shared at, none when not shared
  bool operator==(const Presence&) const = default;
};
constexpr auto describe(json::For<Presence>) {
  return json::record("Presence",
                      json::member("person", &Presence::person),
                      json::member("since", &Presence::since),
                      json::member("release", &Presence::release),
                      json::member("sharing", &Presence::sharing, json::defaulted));
}

// "<file>.lock", "<file>.host" and "<file>.host/open-here.json".
std::filesystem::path lock_file_for(const std::filesystem::path& database);
std::filesystem::path host_folder_for(const std::filesystem::path& database);
std::filesystem::path presence_file_for(const std::filesystem::path& database);

// The presence note of a database, none when missing or unreadable.
std::optional<Presence> read_presence(const std::filesystem::path& database);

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

 private:
  void release();
  std::filesystem::path database_;
  int fd_ = -1;
};

struct ClaimIdentity {
  std::string person;   // the local user name
  std::string release;  // this program's version
};

// Takes the lock without waiting, or tells who holds it ("file.alreadyOpen",
// "here.openNotShared", "here.sharedHere"). Writes the presence note only when the ".host"
// folder exists. Nothing here writes to the database file itself.
std::expected<DatabaseLock, WindowError> claim_database(const std::filesystem::path& database,
                                                        const ClaimIdentity& identity);

}  // namespace velk::app
