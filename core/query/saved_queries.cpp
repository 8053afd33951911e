// Reading, naming and deleting the rows of _sys_queries.
#include "core/query/saved_queries.hpp"

#include "core/json/json.hpp"
#include "core/query/query_pins.hpp"

namespace velk::core::query {

velk::Expected<std::vector<SavedQuery>, CoreError> read_saved_queries(const Connection& db,
                                                                      const UnreadableQuery& unreadable) {
  auto stmt =
      db.prepare("SELECT name, definition, created_at, updated_at FROM _sys_queries ORDER BY name COLLATE NOCASE");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<SavedQuery> out;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    auto query = json::from_text<Query>(stmt->column_text(1));
    if (!query) {
      if (unreadable) unreadable(stmt->column_text(0), query.error().text());
      continue;
    }
    out.push_back({stmt->column_text(0), std::move(*query), stmt->column_text(2), stmt->column_text(3)});
  }
  return out;
}

velk::Expected<bool, CoreError> query_name_taken(const Connection& db, std::string_view name) {
  auto count = db.first_int64("SELECT count(*) FROM _sys_queries WHERE name = ?1", name);
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0;
}

velk::Expected<void, CoreError> delete_saved_query(const Connection& db, std::string_view name) {
  if (auto done = db.run("DELETE FROM _sys_queries WHERE name = ?1", name); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  return drop_stored_pin(db, query_pin_key, name);
}

}  // namespace velk::core::query
