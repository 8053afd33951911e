// File moves that never leave a half-written file where a finished one is expected.
#pragma once

#include <filesystem>
#include <string>

#include "core/expected.hpp"
#include "core/namespaces.hpp"

namespace velk::core::db {

// Whether a finished file takes its name over a file already there, or only where nothing is.
enum class TakingName { replacing, only_where_free };

// Whether a failed flush of the folder fails the move. Best effort suits a copy that is fetched
// again: once it has its name it is whole, and a power cut can only take the name away.
enum class FolderFlush { required, best_effort };

// Puts the finished file `from` in place as `to`: its contents are flushed to the disk, it takes
// the name, and the folder that now names it is flushed too, so that after a power cut `to` holds
// the old file or the new one, whole. A failure is the system's text; `from` is still there when
// the file did not take the name, and the caller removes it.
velk::Expected<void, std::string> put_in_place(const std::filesystem::path& from, const std::filesystem::path& to,
                                               TakingName taking = TakingName::replacing,
                                               FolderFlush folder = FolderFlush::required);

// Flushes a file's contents to the disk; the folder that names it, for a file moved or renamed (on
// a file system that has no flush of folders, and says so, there is nothing to flush).
velk::Expected<void, std::string> sync_file(const std::filesystem::path& path);
velk::Expected<void, std::string> sync_folder_of(const std::filesystem::path& path);

// Marks a finished copy read-only, so that no program opens it for writing by mistake: readable
// by all (0444), or by its owner alone (0400) when its folder lets no one else in.
velk::Expected<void, std::string> make_read_only(const std::filesystem::path& file);

// A sibling of `path` for work in progress: the same folder, a hidden name with `purpose`
// and 16 random hexadecimal digits, so two runs never share one.
std::filesystem::path work_sibling(const std::filesystem::path& path, std::string_view purpose);

// Removes a database file that was never finished, with its journal and WAL files.
void remove_database_files(const std::filesystem::path& path);

// Whether anything (a file, a folder, a dangling link) exists at the path.
bool anything_at(const std::filesystem::path& path);

}  // namespace velk::core::db
