// Reading the rows of the design tables and writing a design back or deleting it.
#include "core/design_store/stored_design.hpp"

namespace velk::core::design_store {
namespace {

struct PlaceSql {
  const char* select;
  const char* update;
  const char* remove;
};

// Reports come without a folder first, then by folder and name; the rest by name; all ignoring case.
PlaceSql sql_of(DesignPlace place) {
  switch (place) {
    case DesignPlace::finds:
      return {
          "SELECT id, table_ident, name, definition FROM _sys_finds WHERE table_ident = ?1 "
          "ORDER BY name COLLATE NOCASE, id",
          "UPDATE _sys_finds SET definition = ?2 WHERE id = ?1", "DELETE FROM _sys_finds WHERE id = ?1"};
    case DesignPlace::forms:
      return {"SELECT id, table_ident, name, definition FROM _sys_forms ORDER BY id",
              "UPDATE _sys_forms SET definition = ?2, updated_at = datetime('now') WHERE id = ?1",
              "DELETE FROM _sys_forms WHERE id = ?1"};
    case DesignPlace::macros:
      return {"SELECT id, table_ident, name, definition FROM _sys_macros WHERE table_ident = ?1 ORDER BY id",
              "UPDATE _sys_macros SET definition = ?2, updated_at = datetime('now') WHERE id = ?1",
              "DELETE FROM _sys_macros WHERE id = ?1"};
    case DesignPlace::reports:
      return {
          "SELECT id, '', name, definition FROM _sys_reports "
          "ORDER BY folder IS NOT NULL, folder COLLATE NOCASE, name COLLATE NOCASE, id",
          "UPDATE _sys_reports SET definition = ?2, updated_at = datetime('now') WHERE id = ?1",
          "DELETE FROM _sys_reports WHERE id = ?1"};
    case DesignPlace::queries: break;
  }
  return {"SELECT id, '', name, definition FROM _sys_queries ORDER BY name COLLATE NOCASE, id",
          "UPDATE _sys_queries SET definition = ?2, updated_at = datetime('now') WHERE id = ?1",
          "DELETE FROM _sys_queries WHERE id = ?1"};
}

bool per_table(DesignPlace place) { return place == DesignPlace::finds || place == DesignPlace::macros; }

}  // namespace

velk::Expected<std::vector<DesignRow>, CoreError> design_rows(const Connection& db, DesignPlace place,
                                                              std::string_view table) {
  auto stmt = db.prepare(sql_of(place).select);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  if (per_table(place)) stmt->bind(1, table);
  std::vector<DesignRow> rows;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    rows.push_back({stmt->column_int64(0), stmt->column_text(1), stmt->column_text(2), stmt->column_text(3)});
  }
  return rows;
}

velk::Expected<void, CoreError> store_design(ChangeRun& run, DesignPlace place, std::int64_t id,
                                             const std::string& text) {
  return run.run(sql_of(place).update, id, text);
}

velk::Expected<void, CoreError> delete_design(ChangeRun& run, DesignPlace place, std::int64_t id) {
  return run.run(sql_of(place).remove, id);
}

}  // namespace velk::core::design_store
