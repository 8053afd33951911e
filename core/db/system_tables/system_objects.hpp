// The list of every _sys_ table, index and trigger this program writes into a database file, and
// what a file holds beyond it. A copy from elsewhere (a bucket others may write) is refused for an
// object outside the list; a table this program makes must therefore be in it, wherever it is made.
#pragma once

#include <compare>
#include <set>
#include <string>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::db {

struct SystemObject {
  std::string type;  // "table", "index" or "trigger", as sqlite_schema says
  std::string name;
  auto operator<=>(const SystemObject&) const = default;
};

// Worked out on an empty in-memory database: the tables of a new file with their indexes, then
// every table made on first use (lazy_tables.hpp). A failure is the caller's to report: with no
// list, no object can be told apart from a foreign one.
velk::Expected<std::set<SystemObject>, CoreError> written_system_objects();

// The objects of `db` the list speaks for: every trigger, and every object named "_sys_…" or
// belonging to a table so named.
velk::Expected<std::set<SystemObject>, CoreError> system_objects_of(const Connection& db);

// The objects of `found` this program never writes, in the set's order. The indexes SQLite makes
// for a retired table's constraints go with it: no statement can write an index of that name.
std::vector<SystemObject> foreign_system_objects(const std::set<SystemObject>& found,
                                                 const std::set<SystemObject>& written);

}  // namespace velk::core::db
