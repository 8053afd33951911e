// Whether the file an open connection writes is still the whole file at its path.
#pragma once

#include <filesystem>
#include <optional>

#include "core/db/connection.hpp"

namespace velk::core::db {

enum class FileGone {
  moved,      // deleted, renamed away, or replaced by another file under the same name
  cut_short,  // the file at the path holds fewer pages than its own header counts
};

// SQLite goes on writing into a file that was deleted or cut short while open, and every commit
// looks fine until the next open finds nothing or a malformed file; a commit is acknowledged only
// after this finds nothing wrong. A connection with no file (":memory:") is never gone.
std::optional<FileGone> file_left_its_path(const Connection& db);

// Whether the file at `path` holds fewer pages than its own header counts, or no whole header:
// what a cut leaves, which SQLite reads as a malformed file. Reads only the first 100 bytes.
bool file_cut_short(const std::filesystem::path& path);

}  // namespace velk::core::db
