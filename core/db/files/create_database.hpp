// Creating a new database file: the whole file appears at its path complete, or not at all.
#pragma once

#include <filesystem>
#include <string_view>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

// Checks the place, refuses a path where anything exists, builds the file (application id,
// format, _sys_ schema, roles and identity) in one transaction under a hidden sibling name,
// moves it into place only when it is complete, and opens it for use. On any failure nothing
// is left at the path.
velk::Expected<Database, CoreError> create_database_file(const std::filesystem::path& path,
                                                         std::string_view display_name);

}  // namespace velk::core::db
