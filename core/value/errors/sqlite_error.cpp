// A failure reported by the SQLite library: its result code and, when it gave one, its message.
#include "core/value/errors/sqlite_error.hpp"

#include <sqlite3.h>

#include <cerrno>

namespace velk::core::value {

std::optional<DiskFault> disk_fault(const SqliteError& error) {
  switch (error.primary_code()) {
    case SQLITE_FULL: return DiskFault::full;
    case SQLITE_IOERR:
      if (error.system_errno == ENOSPC || error.system_errno == EDQUOT) return DiskFault::full;
      return DiskFault::failing;
    case SQLITE_READONLY: return DiskFault::read_only;
    default: return std::nullopt;
  }
}

std::optional<std::string> disk_fault_key(const SqliteError& error) {
  const std::optional<DiskFault> fault = disk_fault(error);
  if (!fault) return std::nullopt;
  switch (*fault) {
    case DiskFault::full: return "disk.full";
    case DiskFault::failing: return "disk.failing";
    case DiskFault::read_only: return "disk.readOnly";
  }
  return std::nullopt;
}

std::optional<std::string> sqlite_plain_words(const SqliteError& error) {
  if (disk_fault(error) == DiskFault::full) {
    return "the disk that holds the database is full, so this change was not saved. Free some space on that "
           "disk, then try again";
  }
  switch (error.primary_code()) {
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
