// The (id, definition) rows of a design table.
#include "core/design_store/id_definitions.hpp"

namespace velk::core::design_store {

velk::Expected<IdDefinitions, CoreError> id_definition_rows(const Connection& db, std::string_view sql,
                                                            std::string_view table) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(std::string(table));
  IdDefinitions rows;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    rows.emplace_back(stmt->column_int64(0), stmt->column_optional_text(1).value_or(""));
  }
  return rows;
}

}  // namespace velk::core::design_store
