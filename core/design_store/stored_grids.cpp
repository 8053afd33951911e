// Reading saved grids and taking out columns of fields a table no longer has.
#include "core/design_store/stored_grids.hpp"

#include <algorithm>
#include <map>
#include <optional>

#include "core/formula/letter_case.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::design_store {
namespace {

velk::Expected<bool, CoreError> has_grids(const Connection& db) {
  auto count = db.first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '_sys_grids'");
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0;
}

velk::Expected<void, CoreError> store_grid(ChangeRun& run, const StoredGrid& grid) {
  return run.run("UPDATE _sys_grids SET definition = ?2, updated_at = datetime('now') WHERE id = ?1", grid.id,
                 json::to_text(grid.grid));
}

// Writes back every grid from which `drops` took a column.
template <class Drops>
velk::Expected<void, CoreError> trim_grids(ChangeRun& run, std::vector<StoredGrid> grids, const Drops& drops) {
  for (StoredGrid& grid : grids) {
    if (std::erase_if(grid.grid.columns, [&](const GridColumn& c) { return drops(grid, c); }) == 0) continue;
    if (auto done = store_grid(run, grid); !done) return done;
  }
  return {};
}

}  // namespace

velk::Expected<std::vector<StoredGrid>, CoreError> stored_grids(const Connection& db) {
  auto present = has_grids(db);
  if (!present) return std::unexpected(present.error());
  std::vector<StoredGrid> grids;
  if (!*present) return grids;
  auto stmt = db.prepare("SELECT id, table_ident, definition FROM _sys_grids");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    auto grid = json::from_text<Grid>(stmt->column_text(2));
    if (!grid) continue;
    grids.push_back({stmt->column_int64(0), stmt->column_text(1), std::move(*grid)});
  }
  std::stable_sort(grids.begin(), grids.end(), [](const StoredGrid& a, const StoredGrid& b) {
    if (a.table != b.table) return a.table < b.table;
    return ascii_lower(a.grid.name) < ascii_lower(b.grid.name);
  });
  return grids;
}

velk::Expected<std::vector<std::string>, CoreError> grids_showing_field(const Connection& db, std::string_view table,
                                                                        std::string_view field) {
  auto grids = stored_grids(db);
  if (!grids) return std::unexpected(grids.error());
  std::vector<std::string> names;
  for (const StoredGrid& grid : *grids) {
    const bool shows = std::any_of(grid.grid.columns.begin(), grid.grid.columns.end(),
                                   [&](const GridColumn& c) { return c.field == field; });
    if (grid.table == table && shows) names.push_back(grid.grid.name);
  }
  return names;
}

velk::Expected<void, CoreError> prune_grids(ChangeRun& run) {
  auto grids = stored_grids(run.db());
  if (!grids) return std::unexpected(grids.error());
  // Each table's definition once; one that cannot be read keeps its grids whole.
  std::map<std::string, std::optional<TableDef>, std::less<>> tables;
  for (const StoredGrid& grid : *grids) {
    if (tables.contains(grid.table)) continue;
    auto def = load_table_def(run.db(), grid.table);
    tables[grid.table] = def ? std::optional<TableDef>(std::move(*def)) : std::nullopt;
  }
  return trim_grids(run, std::move(*grids), [&](const StoredGrid& grid, const GridColumn& c) {
    const auto& def = tables.at(grid.table);
    return def && field_by_ident(*def, c.field) == nullptr;
  });
}

velk::Expected<void, CoreError> drop_grid_columns(ChangeRun& run, std::string_view table, std::string_view field) {
  auto grids = stored_grids(run.db());
  if (!grids) return std::unexpected(grids.error());
  return trim_grids(run, std::move(*grids), [&](const StoredGrid& grid, const GridColumn& c) {
    return grid.table == table && c.field == field;
  });
}

}  // namespace velk::core::design_store
