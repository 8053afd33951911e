// Small lookups around a table.
#include "core/schema/tables/table_lookup.hpp"

#include "core/db/sqlite/quote.hpp"

namespace velk::core::schema {

velk::Expected<bool, CoreError> table_exists(const Connection& db, std::string_view name, KeptStatements* kept) {
  if (name.starts_with("_sys_") || name.starts_with("sqlite_")) return false;
  auto stmt = prepare_kept(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1", kept);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  (*stmt)->bind(1, name);
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  return *row && (*stmt)->column_int64(0) > 0;
}

const FieldDef* field_by_ident(const TableDef& table, std::string_view ident) {
  for (const FieldDef& field : table.fields) {
    if (field.ident == ident) return &field;
  }
  return nullptr;
}

velk::Expected<std::string, CoreError> read_source_name(const Connection& db, std::string_view table,
                                                        KeptStatements* kept) {
  const std::string view = view_name(table);
  auto count = first_int64_kept(db, kept, "SELECT count(*) FROM sqlite_schema WHERE type = 'view' AND name = ?1", view);
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0 ? quote_ident(view) : quote_ident(table);
}

velk::Expected<std::vector<std::optional<std::string>>, CoreError> index_columns(const Connection& db,
                                                                                 std::string_view index) {
  auto stmt = db.prepare("PRAGMA index_info(" + quote_ident(index) + ")");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<std::optional<std::string>> columns;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    columns.push_back(stmt->column_optional_text(2));
  }
  return columns;
}

velk::Expected<std::optional<std::string>, CoreError> table_create_sql(const Connection& db, std::string_view table,
                                                                       KeptStatements* kept) {
  auto text = first_text_kept(db, kept, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1", table);
  if (!text) return std::unexpected(CoreError(text.error()));
  return *text;
}

}  // namespace velk::core::schema
