// The view of a table's summary fields, and the list of user tables.
#include "core/schema/tables/table_view.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "core/db/sqlite/quote.hpp"
#include "core/db/system_tables/schema_queries.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/sql/sql_lists.hpp"
#include "core/schema/tables/system_columns.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::schema {

velk::Expected<void, CoreError> rebuild_view(const Connection& db, std::string_view table,
                                             const FormulaCompiler& compile) {
  const std::string view = quote_ident(view_name(table));
  if (auto dropped = db.run("DROP VIEW IF EXISTS " + view); !dropped)
    return std::unexpected(CoreError(dropped.error()));
  auto exists = table_exists(db, table);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return {};
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  TableDef scope = *def;
  scope.fields.clear();
  std::vector<const FieldDef*> summaries;
  for (const FieldDef& field : def->fields) {
    if (field.summarises) {
      summaries.push_back(&field);
    } else {
      scope.fields.push_back(field);
    }
  }
  if (summaries.empty()) return {};
  std::vector<std::string> select = view_system_columns(system_columns, table);
  std::ranges::move(view_columns(scope.fields, table), std::back_inserter(select));
  for (const FieldDef* summary : summaries) {
    auto compiled = compile(scope, summary->formula.value_or(""));
    select.push_back((compiled ? compiled->sql : std::string("NULL")) + " AS " + quote_ident(summary->ident));
  }
  auto created =
      db.run(fmt::format("CREATE VIEW {} AS SELECT {} FROM {}", view, fmt::join(select, ", "), quote_ident(table)));
  if (!created) return std::unexpected(CoreError(created.error()));
  return {};
}

velk::Expected<void, CoreError> drop_table_views(const Connection& db) {
  auto tables = user_table_names(db);
  if (!tables) return std::unexpected(tables.error());
  for (const std::string& table : *tables) {
    auto dropped = db.run("DROP VIEW IF EXISTS " + quote_ident(view_name(table)));
    if (!dropped) return std::unexpected(CoreError(dropped.error()));
  }
  return {};
}

velk::Expected<void, CoreError> rebuild_all_views(const Connection& db, const FormulaCompiler& compile) {
  auto tables = user_table_names(db);
  if (!tables) return std::unexpected(tables.error());
  for (const std::string& table : *tables) {
    if (auto rebuilt = rebuild_view(db, table, compile); !rebuilt) return rebuilt;
  }
  return {};
}

velk::Expected<void, CoreError> rebuild_view_at_opening(const Database& db, std::string_view table) {
  return rebuild_view(db.connection, table, no_formula_compiler());
}

velk::Expected<std::vector<TableSummary>, CoreError> table_summaries(const Connection& db) {
  auto tables = user_table_names(db);
  if (!tables) return std::unexpected(tables.error());
  std::vector<TableSummary> out;
  for (const std::string& table : *tables) {
    auto def = load_table_def(db, table);
    if (!def) return std::unexpected(def.error());
    auto folder = db.first_text("SELECT folder FROM _sys_table_meta WHERE table_ident = ?1", table);
    if (!folder) return std::unexpected(CoreError(folder.error()));
    out.push_back(TableSummary{table, def->display_name, def->fields.size(), *folder});
  }
  return out;
}

}  // namespace velk::core::schema
