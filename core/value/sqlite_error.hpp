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

  int primary_code() const { return code & 0xFF; }
  bool operator==(const SqliteError&) const = default;
};

// What a damaged file is called wherever SQLite finds one; the opening of a window that meets it
// adds where the restore points are.
inline constexpr std::string_view damaged_file_words =
    "the database file is damaged, and its contents cannot all be read. Stop working in it and restore it from "
    "its newest restore point";

// The program's own words, with what to do, for the failures a person can meet and act on: a full
// or failing disk, a file another program holds, a read-only file or disk, a damaged file. None
// for the others, which only a developer can read.
std::optional<std::string> sqlite_plain_words(const SqliteError& error);

// The program's own words where there are some; else SQLite's message when the error carries one;
// otherwise the result code's description.
std::string sqlite_error_text(const SqliteError& error);

}  // namespace velk::core::value
