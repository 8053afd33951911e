// Reading where a field is used.
#include "core/schema/field_usage_of.hpp"

#include <algorithm>

#include "core/schema/load_table_def.hpp"
#include "core/schema/refusals.hpp"

namespace velk::core {

std::expected<FieldUsage, CoreError> field_usage_of(const Database& database, std::string_view table,
                                                    std::string_view ident) {
  const Connection& db = database.connection;
  auto found = table_and_field(db, table, ident);
  if (!found) return std::unexpected(found.error());
  const TableDef* def = &found->first;
  FieldUsage usage;
  auto stmt = db.prepare(
      "SELECT DISTINCT r.name FROM _sys_relationships r JOIN _sys_relationship_fields f ON f.relationship = r.id "
      "WHERE (r.from_table = ?1 AND f.from_field = ?2) OR (r.to_table = ?1 AND f.to_field = ?2) ORDER BY r.name");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(std::string(table), std::string(ident));
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    usage.relationships.push_back(stmt->column_text(0));
  }
  for (const auto& rule : def->unique_together) {
    if (std::find(rule.begin(), rule.end(), ident) == rule.end()) continue;
    std::vector<std::string> names;
    for (const std::string& member : rule) {
      for (const FieldDef& f : def->fields) {
        if (f.ident == member) names.push_back(f.display_name);
      }
    }
    usage.unique_together.push_back(std::move(names));
  }
  return usage;
}

}  // namespace velk::core
