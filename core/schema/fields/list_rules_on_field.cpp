// The fields of every table whose choice list draws on one field of a table.
#include "core/schema/fields/list_rules_on_field.hpp"

#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::schema {

const ListFrom* list_source_of(const FieldDef& field) {
  for (const Rule& rule : field.rules) {
    const auto* one_of = std::get_if<rule::OneOf>(&rule);
    if (one_of != nullptr && one_of->from) return &*one_of->from;
  }
  return nullptr;
}

velk::Expected<std::vector<std::pair<TableDef, FieldDef>>, CoreError> list_rules_on_field(const Connection& db,
                                                                                          std::string_view table,
                                                                                          std::string_view field) {
  std::vector<std::pair<TableDef, FieldDef>> found;
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  for (const TableSummary& summary : *tables) {
    auto def = load_table_def(db, summary.ident);
    if (!def) return std::unexpected(def.error());
    for (const FieldDef& f : def->fields) {
      const ListFrom* from = list_source_of(f);
      if (from == nullptr || from->table != table) continue;
      if (from->field == field || (from->when && from->when->field == field)) found.emplace_back(*def, f);
    }
  }
  return found;
}

}  // namespace velk::core::schema
