// The _sys_meta key/value store, the database id and the format number of an open file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

velk::Expected<std::optional<std::string>, CoreError> meta_value(const Connection& db, std::string_view key);
velk::Expected<void, CoreError> set_meta_value(const Connection& db, std::string_view key, std::string_view value);

// 16 bytes from the system's random source as 32 lower-case hexadecimal digits.
velk::Expected<std::string, CoreError> new_database_id();

// Gives the file a database id when it has none (and records when); never replaces one and
// never fails: a read-only file, or any error on the way, leaves the file as it was.
void ensure_database_id(const Connection& db);

velk::Expected<std::optional<std::string>, CoreError> read_database_id(const Connection& db);

// The format number: PRAGMA user_version.
velk::Expected<std::int32_t, CoreError> user_version(const Connection& db);

// The identifiers of removed tables; a missing or malformed value reads as none.
velk::Expected<std::vector<std::string>, CoreError> read_retired_tables(const Connection& db);

}  // namespace velk::core::db
