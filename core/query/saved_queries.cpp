// Reading the rows of _sys_queries into saved queries.
#include "core/query/saved_queries.hpp"

#include "core/json/json.hpp"

namespace velk::core {

std::expected<std::vector<SavedQuery>, CoreError> read_saved_queries(const Connection& db) {
  auto stmt = db.prepare(
      "SELECT name, definition, created_at, updated_at FROM _sys_queries ORDER BY name COLLATE NOCASE");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<SavedQuery> out;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    auto query = json::from_text<Query>(stmt->column_text(1));
    if (!query) return std::unexpected(CoreError::invalid("a stored query cannot be read: " + query.error().text()));
    out.push_back({stmt->column_text(0), std::move(*query), stmt->column_text(2), stmt->column_text(3)});
  }
  return out;
}

}  // namespace velk::core
