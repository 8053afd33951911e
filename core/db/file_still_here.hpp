// Whether the file an open connection writes is still the whole file at its path.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/db/connection.hpp"

namespace velk::core::db {

enum class FileGone {
  moved,      // deleted, renamed away, or replaced by another file under the same name
  cut_short,  // the file at the path is shorter than this program has seen it, or holds no header
};

// The largest size an open database file has been seen to have. In WAL mode the file changes only
// by checkpoints, and this program never makes a database smaller (it never vacuums a live file,
// and auto-vacuum stays off), so a checkpoint only ever grows the file or leaves it as it was, and a
// size below one already seen is a cut made by someone else. The header's page count says nothing
// of that: a checkpoint writes the first page, with the new count, before the pages that grow the
// file, and a checkpoint the disk cut off (full) leaves the count ahead of the file while every page
// past it is still safe in the log. Shared by the engine's commit check, its checkpoints and its
// read lanes, so each raises it; seen from several threads.
class FileFloor {
 public:
  void saw(std::uint64_t size) const {
    for (std::uint64_t now = bytes_.load(); now < size && !bytes_.compare_exchange_weak(now, size);) {
    }
  }
  std::uint64_t bytes() const { return bytes_.load(); }

 private:
  mutable std::atomic<std::uint64_t> bytes_{0};
};

// The size the file had when `db` first read it, as far as its own header vouches for it: the
// floor to start from. 0 for a connection with no file.
std::uint64_t size_at_opening(const Connection& db);

// The size of the connection's main file now, through SQLite's own handle; none without a file.
std::optional<std::uint64_t> file_size_now(const Connection& db);

// SQLite goes on writing into a file that was deleted or cut short while open, and every commit
// looks fine until the next open finds nothing or a malformed file; a commit is acknowledged only
// after this finds nothing wrong: the file is still the one at its path (SQLITE_FCNTL_HAS_MOVED,
// which compares its identity with the path's), it still starts with a database header, and it is
// no shorter than `floor`, which is raised to what it finds. A connection with no file
// (":memory:") is never gone. Never waits: nothing another connection of this program does
// midway makes the file look cut.
std::optional<FileGone> file_left_its_path(const Connection& db, const FileFloor& floor);

// Whether the file at `path` holds fewer pages than its own header counts, or no whole header:
// what a cut leaves, which SQLite reads as a malformed file. Reads only the first 100 bytes. Only
// for a file being opened: while a checkpoint runs the count is ahead of the file too.
bool file_cut_short(const std::filesystem::path& path);

}  // namespace velk::core::db
