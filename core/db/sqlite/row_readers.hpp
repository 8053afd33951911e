// Strict readers of a result row: each takes only the storage classes it names and refuses text
// that is not valid UTF-8, so a value read here and written back is the value that was stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/value/sql_value.hpp"
#include "core/value/errors/sqlite_error.hpp"

namespace velk::core::db {

// Refuses a statement whose parameter count is not `bound`, before anything runs.
velk::Expected<void, SqliteError> check_parameter_count(const Statement& stmt, int bound);

velk::Expected<std::string, SqliteError> read_text(const Statement& stmt, int column);
velk::Expected<std::optional<std::string>, SqliteError> read_optional_text(const Statement& stmt, int column);
// Any storage class, as stored: a blob is copied, a text must be valid UTF-8.
velk::Expected<SqlValue, SqliteError> read_stored_value(const Statement& stmt, int column);

// Every column of the current row, first to last; the first column that fails is the answer.
velk::Expected<std::vector<SqlValue>, SqliteError> read_value_row(const Statement& stmt);
velk::Expected<std::vector<std::optional<std::string>>, SqliteError> read_optional_text_row(const Statement& stmt);

}  // namespace velk::core::db
