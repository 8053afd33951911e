// Bringing a file of an older format (1 to 18) up to the current one, a copy set aside first.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

// Migrates the file open on `db` from `from_format` to the current format, one committed step
// per format, after a complete copy of the file has been set aside at migration_copy_path.
velk::Expected<void, CoreError> migrate_schema(const Connection& db, const std::filesystem::path& path,
                                               std::int32_t from_format);

// Sales.vlk at format 12 gives Sales.v12.backup.vlk.
std::filesystem::path migration_copy_path(const std::filesystem::path& path, std::int32_t format);

// Whether the path names such a copy (exactly as migration_copy_path writes it); reads no file.
bool parse_migration_copy_name(const std::filesystem::path& path);

// The SQL that brings the file to `format`, worked out from the file as it is now; none when
// no step is defined for that format.
velk::Expected<std::optional<std::string>, CoreError> migration_step_sql(const Connection& db, std::int32_t format);

}  // namespace velk::core::db
