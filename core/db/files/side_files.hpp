// The log and shared-memory files beside a database file, and what becomes of them when the file
// leaves its path while open.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <vector>

namespace velk::core::db {

struct SideFile {
  std::filesystem::path path;
  dev_t device = 0;
  ino_t inode = 0;
};

// The path of the file itself that `database` leads to, links followed (as far as the path
// exists): where SQLite puts its log and shared memory, and where the claim on the file lies.
std::filesystem::path where_the_file_lies(const std::filesystem::path& database);

// The "-wal" and "-shm" files beside the database file now, each with its identity.
std::vector<SideFile> side_files_at(const std::filesystem::path& database);

// Once every connection to a database file that left its path (deleted, renamed away, replaced) is
// closed: SQLite leaves its log and shared memory at the path, and would replay that log onto
// whatever file is put at the path next, a restore point included. Of `had` (taken while the file
// was still open), those still at the path as the same files are removed when `copied_in` (the log
// was checkpointed into the file that left), else set aside under a name SQLite never reads, so
// nothing is lost; files that are not the same (another's) are left alone. Answers where those set
// aside went.
std::vector<std::filesystem::path> clear_side_files_of_a_gone_file(const std::vector<SideFile>& had, bool copied_in);

// Sets aside the log and shared memory at the database's path, under names SQLite never reads:
// for side files known to be another file's, which must never be replayed onto this one. Answers
// the names they were set aside under.
std::vector<std::filesystem::path> set_aside_side_files(const std::filesystem::path& database);

}  // namespace velk::core::db
