// The statement layer's own reading failures, as database errors that name the column.
#pragma once

#include "core/db/sqlite_error.hpp"
#include "core/db/statement.hpp"

namespace velk::core {

// A column asked for past the row's columns.
SqliteError column_out_of_range(int index);

// A column whose storage class the reader cannot take.
SqliteError wrong_storage_class(int index, ColumnType found);

}  // namespace velk::core
