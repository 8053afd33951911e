// File moves that never leave a half-written file where a finished one is expected.
#pragma once

#include <filesystem>
#include <string>

#include "core/expected.hpp"
#include "core/namespaces.hpp"

namespace velk::core::db {

// Moves `from` to `to` only when nothing exists at `to`; the failure is the system's text.
velk::Expected<void, std::string> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a file's contents, then the folder entry that names it, to the disk.
velk::Expected<void, std::string> sync_file(const std::filesystem::path& path);
void sync_parent_folder(const std::filesystem::path& path);

// A sibling of `path` for work in progress: the same folder, a hidden name with `purpose`
// and 16 random hexadecimal digits, so two runs never share one.
std::filesystem::path work_sibling(const std::filesystem::path& path, std::string_view purpose);

// Removes a database file that was never finished, with its journal and WAL files.
void remove_database_files(const std::filesystem::path& path);

// Whether anything (a file, a folder, a dangling link) exists at the path.
bool anything_at(const std::filesystem::path& path);

}  // namespace velk::core::db
