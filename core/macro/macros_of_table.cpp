// A table's stored macros, and taking one away.
#include "core/macro/macros_of_table.hpp"

#include <string>

#include "core/value/text/utf8.hpp"

namespace velk::core::macro {

velk::Expected<std::vector<SavedMacro>, CoreError> macros_of_table(const Connection& db, std::string_view table) {
  auto stmt = db.prepare(
      "SELECT definition, created_at, updated_at FROM _sys_macros\n"
      "             WHERE table_ident = ?1 ORDER BY name COLLATE NOCASE");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(std::string(table));
  std::vector<SavedMacro> macros;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    auto macro = json::from_text<Macro>(stmt->column_optional_text(0).value_or(""));
    if (!macro) continue;
    macros.push_back(
        {std::move(*macro), stmt->column_optional_text(1).value_or(""), stmt->column_optional_text(2).value_or("")});
  }
  return macros;
}

TableMacros macro_map(const std::vector<SavedMacro>& macros) {
  TableMacros map;
  for (const SavedMacro& saved : macros) map.emplace(saved.macro.name, saved.macro.steps);
  return map;
}

velk::Expected<void, CoreError> delete_saved_macro(const Connection& db, std::string_view table,
                                                   std::string_view name) {
  auto done = db.run("DELETE FROM _sys_macros WHERE table_ident = ?1 AND name = ?2", std::string(table),
                     std::string(trim_white_space(name)));
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

}  // namespace velk::core::macro
