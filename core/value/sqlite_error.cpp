// A failure reported by the SQLite library: its result code and, when it gave one, its message.
#include "core/value/sqlite_error.hpp"

#include <sqlite3.h>

namespace velk::core::value {

std::optional<std::string> sqlite_plain_words(const SqliteError& error) {
  switch (error.primary_code()) {
    case SQLITE_FULL:
      return "the disk that holds the database is full, so this change was not saved. Free some space on that "
             "disk, then try again";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "the database is busy with another change that has not finished. Wait a moment and try again; if "
             "this goes on, close the other program or window that has the file open";
    case SQLITE_READONLY:
      return "the database cannot be changed here, because the file, its folder or the disk it is on is "
             "read-only. To make changes, copy the file to a folder you can change, or ask whoever looks after "
             "this computer to allow changes, then open it again";
    case SQLITE_IOERR:
      return "the disk that holds the database did not read or write it as asked (an input/output error), so "
             "this was not done. Check that the disk is connected and working, then try again; if this goes on, "
             "copy the database onto another disk";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return std::string(damaged_file_words);
    default: return std::nullopt;
  }
}

std::string sqlite_error_text(const SqliteError& error) {
  if (auto plain = sqlite_plain_words(error)) return *plain;
  if (!error.message.empty()) return error.message;
  return sqlite3_errstr(error.code);
}

}  // namespace velk::core::value
