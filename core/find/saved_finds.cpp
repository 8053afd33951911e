// The statements on _sys_finds; every name and definition is bound.
#include "core/find/saved_finds.hpp"

#include "core/json/json.hpp"

namespace velk::core::find {

velk::Expected<std::vector<SavedFind>, CoreError> read_saved_finds(const Connection& db, std::string_view table) {
  auto stmt = db.prepare(
      "SELECT name, definition, created_at FROM _sys_finds\n"
      "             WHERE table_ident = ?1 ORDER BY name COLLATE NOCASE");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, table);
  std::vector<SavedFind> out;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    auto find = json::from_text<Find>(stmt->column_text(1));
    if (!find) continue;
    out.push_back({stmt->column_text(0), std::move(*find), stmt->column_text(2)});
  }
  return out;
}

velk::Expected<bool, CoreError> saved_find_exists(const Connection& db, std::string_view table, std::string_view name) {
  auto count = db.first_int64("SELECT count(*) FROM _sys_finds WHERE table_ident = ?1 AND name = ?2", table, name);
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0;
}

velk::Expected<void, CoreError> insert_saved_find(const Connection& db, std::string_view table, std::string_view name,
                                                  std::string_view definition) {
  auto done =
      db.run("INSERT INTO _sys_finds (table_ident, name, definition) VALUES (?1, ?2, ?3)", table, name, definition);
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

velk::Expected<std::int64_t, CoreError> rename_saved_find_row(const Connection& db, std::string_view table,
                                                              std::string_view old_name, std::string_view new_name,
                                                              std::string_view definition) {
  auto done = db.run(
      "UPDATE _sys_finds SET name = ?3, definition = ?4\n"
      "                     WHERE table_ident = ?1 AND name = ?2",
      table, old_name, new_name, definition);
  if (!done) return std::unexpected(CoreError(done.error()));
  return db.changes();
}

velk::Expected<void, CoreError> delete_saved_find(const Connection& db, std::string_view table, std::string_view name) {
  auto done = db.run("DELETE FROM _sys_finds WHERE table_ident = ?1 AND name = ?2", table, name);
  if (!done) return std::unexpected(CoreError(done.error()));
  return {};
}

}  // namespace velk::core::find
