// Small questions about an open file's schema that several parts of the engine share.
#include "core/db/system_tables/schema_queries.hpp"

namespace velk::core::db {

velk::Expected<std::vector<std::string>, CoreError> user_table_names(const Connection& db) {
  auto stmt = db.prepare(
      "SELECT name FROM sqlite_schema WHERE type = 'table' AND substr(name, 1, 7) <> 'sqlite_' "
      "AND substr(name, 1, 5) <> '_sys_' ORDER BY name");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<std::string> names;
  for (;;) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) return names;
    names.push_back(stmt->column_bytes(0));
  }
}

velk::Expected<std::vector<IndexInfo>, CoreError> table_indexes(const Connection& db, std::string_view table,
                                                                KeptStatements* kept) {
  // The table-valued form takes the name as a bound parameter, and reads the schema as it stands
  // at each step, so a kept statement serves every table.
  auto stmt = prepare_kept(db, "SELECT name, \"unique\" FROM pragma_index_list(?1)", kept);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  (*stmt)->bind(1, table);
  std::vector<IndexInfo> indexes;
  for (;;) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) return indexes;
    indexes.push_back({(*stmt)->column_bytes(0), (*stmt)->column_int64(1) != 0});
  }
}

velk::Expected<bool, CoreError> uses_autoincrement(const Connection& db, std::string_view table) {
  auto sql = db.first_text("SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1", table);
  if (!sql) return std::unexpected(CoreError(sql.error()));
  if (!*sql) return false;
  std::string upper = **sql;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper.find("AUTOINCREMENT") != std::string::npos;
}

velk::Expected<bool, CoreError> has_counts_column(const Connection& db, KeptStatements* kept) {
  auto count =
      first_int64_kept(db, kept, "SELECT count(*) FROM pragma_table_info('_sys_field_meta') WHERE name = 'counts'");
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0;
}

}  // namespace velk::core::db
