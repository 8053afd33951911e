// A table's saved forms in the order of their names.
#include "core/design/forms_of_table.hpp"

#include <string>

namespace velk::core::design {

velk::Expected<std::vector<SavedForm>, CoreError> forms_of_table(const Connection& db, std::string_view table) {
  auto stmt = db.prepare(
      "SELECT definition, created_at, updated_at FROM _sys_forms\n"
      "             WHERE table_ident = ?1 ORDER BY name COLLATE NOCASE");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(std::string(table));
  std::vector<SavedForm> forms;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    auto form = json::from_text<Form>(stmt->column_optional_text(0).value_or(""));
    if (!form) continue;
    forms.push_back(
        {std::move(*form), stmt->column_optional_text(1).value_or(""), stmt->column_optional_text(2).value_or("")});
  }
  return forms;
}

}  // namespace velk::core::design
