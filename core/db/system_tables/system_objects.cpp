// The list of the _sys_ objects this program writes, and what a file holds beyond it.
#include "core/db/system_tables/system_objects.hpp"

#include <sqlite3.h>

#include <algorithm>

#include "core/db/system_tables/create_schema.hpp"
#include "core/db/system_tables/lazy_tables.hpp"
#include "core/db/files/open_database.hpp"

namespace velk::core::db {
namespace {

constexpr std::string_view autoindex_start = "sqlite_autoindex_";

bool is_retired_table(std::string_view name) {
  return std::ranges::find(lazy_tables::retired, name) != lazy_tables::retired.end();
}

// "sqlite_autoindex_<table>_<n>" is SQLite's own name for a constraint's index.
bool is_retired_tables_index(const SystemObject& object) {
  if (object.type != "index" || !object.name.starts_with(autoindex_start)) return false;
  const std::string_view rest = std::string_view(object.name).substr(autoindex_start.size());
  const auto last = rest.rfind('_');
  return last != std::string_view::npos && is_retired_table(rest.substr(0, last));
}

}  // namespace

velk::Expected<std::set<SystemObject>, CoreError> written_system_objects() {
  auto db = open_connection(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
  if (!db) return std::unexpected(CoreError(db.error()));
  if (auto made = create_schema(*db, "x"); !made) return std::unexpected(made.error());
  for (const std::string_view sql : lazy_tables::all) {
    if (auto made = db->exec(sql); !made) return std::unexpected(CoreError(made.error()));
  }
  auto found = system_objects_of(*db);
  if (!found) return std::unexpected(found.error());
  for (const std::string_view name : lazy_tables::retired) found->insert({"table", std::string(name)});
  return found;
}

velk::Expected<std::set<SystemObject>, CoreError> system_objects_of(const Connection& db) {
  auto stmt = db.prepare(
      "SELECT type, name FROM sqlite_schema WHERE type = 'trigger' OR substr(name, 1, 5) = '_sys_' "
      "OR substr(tbl_name, 1, 5) = '_sys_'");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::set<SystemObject> found;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    found.insert({stmt->column_text(0), stmt->column_text(1)});
  }
  return found;
}

std::vector<SystemObject> foreign_system_objects(const std::set<SystemObject>& found,
                                                 const std::set<SystemObject>& written) {
  std::vector<SystemObject> foreign;
  for (const SystemObject& object : found) {
    if (!written.contains(object) && !is_retired_tables_index(object)) foreign.push_back(object);
  }
  return foreign;
}

}  // namespace velk::core::db
