// The names of one table's variables, read from the design tables.
#include "core/variable/table_variable_names.hpp"

namespace velk::core {

std::expected<std::vector<std::string>, CoreError> read_variable_names(const Connection& db, std::string_view table) {
  auto exists = db.first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '_sys_variables'");
  if (!exists) return std::unexpected(CoreError(exists.error()));
  std::vector<std::string> names;
  if (exists->value_or(0) == 0) return names;
  auto stmt = db.prepare(
      "SELECT json_extract(definition, '$.name') FROM \"_sys_variables\" WHERE table_ident = ?1 ORDER BY id");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(std::string(table));
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    if (auto name = stmt->column_optional_text(0)) names.push_back(std::move(*name));
  }
  return names;
}

}  // namespace velk::core
