// A failure reported by the SQLite library: its result code and, when it gave one, its message.
#include "core/value/sqlite_error.hpp"

#include <sqlite3.h>

namespace velk::core::value {

std::string sqlite_error_text(const SqliteError& error) {
  if (!error.message.empty()) return error.message;
  return sqlite3_errstr(error.code);
}

}  // namespace velk::core::value
