// The reading of one table's variables.
#include "core/variable/read_variables.hpp"

#include <string>

namespace velk::core::variable {

bool is_variable_reference(std::string_view text) { return text.starts_with("_var_"); }

velk::Expected<std::vector<Variable>, CoreError> read_variables(const Connection& db, std::string_view table) {
  auto exists = db.first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '_sys_variables'");
  if (!exists) return std::unexpected(CoreError(exists.error()));
  std::vector<Variable> variables;
  if (exists->value_or(0) == 0) return variables;
  auto stmt = db.prepare("SELECT definition FROM _sys_variables WHERE table_ident = ?1 ORDER BY id");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(std::string(table));
  std::vector<std::string> texts;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    if (auto text = stmt->column_optional_text(0)) texts.push_back(std::move(*text));
  }
  for (const std::string& text : texts) {
    auto variable = json::from_text<Variable>(text);
    if (variable && is_variable_reference(variable->ident)) variables.push_back(std::move(*variable));
  }
  return variables;
}

}  // namespace velk::core::variable
