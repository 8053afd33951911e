// The statement layer's own reading failures, as database errors that name the column.
#pragma once

#include <cstdint>

#include "core/db/sqlite/statement.hpp"
#include "core/value/errors/sqlite_error.hpp"

namespace velk::core::db {

// A column asked for past the row's columns.
SqliteError column_out_of_range(int index);

// A column whose storage class the reader cannot take.
SqliteError wrong_storage_class(int index, ColumnType found);

// A text column whose bytes are not valid UTF-8.
SqliteError invalid_utf8_column(int index);

// A statement that takes `actual` parameters where the caller binds `expected`.
SqliteError invalid_parameter_count(int expected, int actual);

}  // namespace velk::core::db
