// Start-up check of the linked SQLite library's version and compile options.
#include "core/db/sqlite/sqlite_build.hpp"

#include <fmt/format.h>
#include <sqlite3.h>

namespace velk::core::db {

std::string sqlite_version_text() { return sqlite3_libversion(); }

velk::Expected<void, std::string> check_sqlite_build() {
  if (sqlite3_libversion_number() < minimum_sqlite_version) {
    return std::unexpected(fmt::format("SQLite {} is too old: Velkora needs 3.46 or later", sqlite3_libversion()));
  }
  for (std::string_view option : required_sqlite_options) {
    const std::string name(option);
    if (sqlite3_compileoption_used(name.c_str()) == 0) {
      return std::unexpected(fmt::format("SQLite was built without {}", option));
    }
  }
  return {};
}

}  // namespace velk::core::db
