// The claim on a database file itself, whatever its names: a hard link gives one file a second
// name, and with it a lock file, a log and a shared memory of its own, so a claim beside each name
// would let two programs write one file through two logs, and one's commits would be lost.
#pragma once

#include <sys/types.h>

#include <filesystem>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"

namespace velk::core::db {

enum class FileClaimRefused {
  held,      // another program, or another window of this one, holds the file (a program of an
             // earlier release, or any other through SQLite, by SQLite's own lock on it)
  no_claim,  // the file cannot be claimed here (it cannot be written, or is not SQLite's own file)
};

// An open file description's lock on one byte of the file that SQLite never locks, reads or
// writes (past its own lock bytes), taken on the descriptor of a connection of its own that runs
// no SQL. Taken through SQLite's descriptor, never one of ours: closing another descriptor of the
// file would drop every lock SQLite holds on it in this process, while SQLite keeps its own open
// for as long as any of its connections there holds a lock. Held until it is destroyed.
class FileClaim {
 public:
  static velk::Expected<FileClaim, FileClaimRefused> take(const std::filesystem::path& database);

  FileClaim() = default;
  bool held() const { return holder_.handle() != nullptr; }
  // Whether the file at `database` is the one claimed (a restore puts another in its place).
  bool holds(const std::filesystem::path& database) const;

 private:
  FileClaim(Connection holder, dev_t device, ino_t inode)
      : holder_(std::move(holder)), device_(device), inode_(inode) {}
  Connection holder_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace velk::core::db
