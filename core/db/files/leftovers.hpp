// What a run of this program that was killed while making a file leaves beside a database.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace velk::core::db {

// Whether `name` is exactly a work name this program gives a file it is making: "." + `base` + "."
// + `purpose` + "-" + sixteen lowercase hex digits, with none or one of SQLite's "-journal",
// "-wal" and "-shm" after it.
bool is_work_name(std::string_view name, std::string_view base, std::string_view purpose);

// Removes, beside `database`, the half-made files a killed create (".<name>.creating-…") or a
// killed migration copy (".<stem>.vN.backup.vlk.part-…") left, with their SQLite side files;
// nothing else. Called with the database claimed, so no run of ours is still making them.
// Answers what was removed.
std::vector<std::filesystem::path> remove_killed_work_files(const std::filesystem::path& database);

}  // namespace velk::core::db
