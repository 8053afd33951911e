// The statement layer's own reading failures, as database errors that name the column.
#include "core/db/sqlite/column_errors.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

#include <array>
#include <string_view>

namespace velk::core::db {

SqliteError column_out_of_range(int index) {
  return SqliteError{SQLITE_RANGE, fmt::format("column index {} is out of range", index)};
}

SqliteError wrong_storage_class(int index, ColumnType found) {
  static constexpr std::array<std::string_view, 5> names{"Integer", "Real", "Text", "Blob", "Null"};
  return SqliteError{SQLITE_MISMATCH, fmt::format("column {} holds the wrong storage class {}", index,
                                                  names[static_cast<std::size_t>(found)])};
}

SqliteError invalid_utf8_column(int index) {
  return SqliteError{SQLITE_MISMATCH, fmt::format("column {} holds text that is not valid UTF-8", index)};
}

SqliteError invalid_parameter_count(int expected, int actual) {
  return SqliteError{SQLITE_RANGE,
                     fmt::format("the statement takes {} parameters, and {} were bound", actual, expected)};
}

}  // namespace velk::core::db
