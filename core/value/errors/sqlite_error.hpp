// A failure reported by the SQLite library: its result code and, when it gave one, its message.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/namespaces.hpp"

namespace velk::core::value {

struct SqliteError {
  int code = 1;         // extended result code (SQLITE_ERROR when nothing better is known)
  std::string message;  // SQLite's own message for the failing call; empty when it had none
  // The system's error number behind an I/O failure (ENOSPC when SQLite could not grow its shared
  // memory on a full disk, which it reports as an I/O error); 0 for other failures.
  int system_errno = 0;

  int primary_code() const { return code & 0xFF; }
  bool operator==(const SqliteError&) const = default;
};

// What a damaged file is called wherever SQLite finds one; the opening of a window that meets it
// adds where the restore points are.
inline constexpr std::string_view damaged_file_words =
    "the database file is damaged, and its contents cannot all be read. Stop working in it and restore it from "
    "its newest restore point";

// The fault of the disk a failure shows, when it shows one: no room left (SQLite's "full", or an
// I/O failure whose system error is a full disk or quota), a disk that failed to read or write, or
// a file, folder or disk that may not be written.
enum class DiskFault { full, failing, read_only };
std::optional<DiskFault> disk_fault(const SqliteError& error);

// The program's own words, with what to do, for the failures a person can meet and act on: a full
// or failing disk, a file another program holds, a read-only file or disk, a damaged file. None
// for the others, which only a developer can read.
std::optional<std::string> sqlite_plain_words(const SqliteError& error);

// The message key of a disk's fault, for the page to word it in the person's language: "disk.full",
// "disk.failing" or "disk.readOnly", with the words sqlite_plain_words gives.
std::optional<std::string> disk_fault_key(const SqliteError& error);

// The program's own words where there are some; else SQLite's message when the error carries one;
// otherwise the result code's description.
std::string sqlite_error_text(const SqliteError& error);

}  // namespace velk::core::value
