// A failure reported by the SQLite library: its result code and, when it gave one, its message.
#pragma once

#include <string>

#include "core/namespaces.hpp"

namespace velk::core::value {

struct SqliteError {
  int code = 1;         // extended result code (SQLITE_ERROR when nothing better is known)
  std::string message;  // SQLite's own message for the failing call; empty when it had none

  int primary_code() const { return code & 0xFF; }
  bool operator==(const SqliteError&) const = default;
};

// SQLite's own message when the error carries one; otherwise the result code's description.
std::string sqlite_error_text(const SqliteError& error);

}  // namespace velk::core::value
