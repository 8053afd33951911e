// The floor of the sharing load's writes: SQLite alone making the same one-record commits, back to
// back on one connection, so the host's write rate is read as a share of what the file can take.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace sharing_floor {

struct FloorFigures {
  std::uint64_t commits = 0;
  double per_second = 0;
  bool sound = true;  // every commit went in and the shared count equals the raises made
};

// Alternates the load's two writes, each in its own transaction: a new record with its two history
// rows, and a raise of the shared record's count with its one, each followed by its notice. The
// file is the load database's copy, opened as the engine opens it.
FloorFigures sqlite_commit_floor(const std::filesystem::path& path, std::chrono::seconds lasting);

}  // namespace sharing_floor
