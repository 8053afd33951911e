// A database file that cannot be written where it lies: a read-only disk, a file marked
// read-only, or a file or folder this account may not change.
#pragma once

#include <filesystem>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

// Whether the file at `path` is read-only for this program: its file system is mounted
// read-only, the file has no write permission for anyone, or this account may not write the file
// or make the side files SQLite needs in its folder. False when there is no file.
bool is_read_only_place(const std::filesystem::path& path);

// Opens such a file for looking only: the place check, then a read-only connection that never
// writes (no migration, no database id, no view repair). A file made by an older version, which
// must be brought up to date before it can be used, is refused in words that say what to do.
velk::Expected<Database, CoreError> open_for_looking_only(const std::filesystem::path& path);

}  // namespace velk::core::db
