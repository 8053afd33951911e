// Deciding whether a path is a bad place for a database file: sync folders and network mounts.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/db/places/mount_table.hpp"
#include "core/value/errors/file_place.hpp"

namespace velk::core::db {

// None when the place is fine. Never fails: file system errors on the way count as fine.
std::optional<FilePlace> check_file_place(const std::filesystem::path& path);
std::optional<FilePlace> check_file_place(const std::filesystem::path& path, const PlaceSystem& system);

// The sync service whose folder holds the file: the first folder on the path (the file's own
// name aside) whose lower-cased name is one a sync client keeps.
std::optional<std::string> sync_folder_service(const std::filesystem::path& path);

// A UNC path: two leading backslashes (or slashes), except verbatim and device prefixes that
// do not continue with UNC.
bool is_network_path(const std::filesystem::path& path);

}  // namespace velk::core::db
