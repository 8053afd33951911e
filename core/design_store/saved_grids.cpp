// Listing, checking, saving and deleting a table's saved grids.
#include "core/design_store/saved_grids.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/design_store/design_rewrites.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/errors/refuse.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"
#include "core/variable/same_name.hpp"

namespace velk::core::design_store {
namespace {

velk::Expected<bool, CoreError> has_grid_table(const Connection& db) {
  auto count = db.first_int64("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = '_sys_grids'");
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0) > 0;
}

bool shows(const Grid& grid, std::string_view field) {
  return std::any_of(grid.columns.begin(), grid.columns.end(), [&](const GridColumn& c) { return c.field == field; });
}

}  // namespace

Grid visible_columns(Grid grid, const TableDef& def) {
  std::erase_if(grid.columns, [&](const GridColumn& c) { return field_by_ident(def, c.field) == nullptr; });
  return grid;
}

velk::Expected<std::vector<SavedGrid>, CoreError> grids_of_table(const Connection& db, std::string_view table) {
  auto present = has_grid_table(db);
  if (!present) return std::unexpected(present.error());
  if (!*present) return std::vector<SavedGrid>{};
  auto exists = table_exists(db, table);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::vector<SavedGrid>{};
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  auto stmt = db.prepare(
      "SELECT definition, created_at, updated_at FROM _sys_grids\n"
      "             WHERE table_ident = ?1 ORDER BY name COLLATE NOCASE");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind(1, table);
  std::vector<SavedGrid> out;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    auto grid = json::from_text<Grid>(stmt->column_optional_text(0).value_or(""));
    if (!grid) continue;
    out.push_back({visible_columns(std::move(*grid), *def), stmt->column_optional_text(1).value_or(""),
                   stmt->column_optional_text(2).value_or("")});
  }
  return out;
}

velk::Expected<std::vector<std::string>, CoreError> grid_names_of_table(const Connection& db, std::string_view table) {
  auto grids = grids_of_table(db, table);
  if (!grids) return std::unexpected(grids.error());
  std::vector<std::string> names;
  names.reserve(grids->size());
  for (SavedGrid& g : *grids) names.push_back(std::move(g.grid.name));
  return names;
}

velk::Expected<std::optional<Grid>, CoreError> find_grid(const Connection& db, std::string_view table,
                                                         std::string_view name) {
  auto grids = grids_of_table(db, table);
  if (!grids) return std::unexpected(grids.error());
  for (SavedGrid& g : *grids) {
    if (same_name(g.grid.name, name)) return std::optional<Grid>(std::move(g.grid));
  }
  return std::optional<Grid>();
}

velk::Expected<Grid, CoreError> check_grid_definition(const Grid& given, const TableDef& table) {
  Grid grid;
  grid.name = std::string(trim_white_space(given.name));
  if (grid.name.empty()) return refuse("A grid needs a name.", said("grid.needsName"));
  for (const GridColumn& c : given.columns) {
    if (!shows(grid, c.field)) grid.columns.push_back(c);
  }
  if (grid.columns.empty()) {
    return refuse(fmt::format("The grid '{}' shows no fields. Tick a field to show.", grid.name),
                  said("grid.noColumns", {{"name", grid.name}}));
  }
  for (GridColumn& c : grid.columns) {
    if (field_by_ident(table, c.field) == nullptr) {
      return refuse(fmt::format("no field '{}' in '{}'", c.field, table.display_name),
                    said("schema.noSuchField", {{"field", c.field}, {"table", table.display_name}}));
    }
    if (c.width) c.width = std::clamp(*c.width, narrowest_column, widest_column);
  }
  return grid;
}

void restore_hidden_columns(Grid& grid, const Grid& stored, const TableDef& visible) {
  std::optional<std::string> anchor;
  for (const GridColumn& c : stored.columns) {
    if (field_by_ident(visible, c.field) != nullptr) {
      anchor = c.field;
      continue;
    }
    if (shows(grid, c.field)) continue;
    auto at = grid.columns.begin();
    if (anchor) {
      const auto found = std::find_if(grid.columns.begin(), grid.columns.end(),
                                      [&](const GridColumn& g) { return g.field == *anchor; });
      if (found != grid.columns.end()) at = std::next(found);
    }
    grid.columns.insert(at, c);
    anchor = c.field;
  }
}

velk::Expected<Grid, CoreError> save_grid(const Connection& db, std::string_view table, const Grid& given,
                                          const std::optional<std::string>& rename_from, const TableDef& visible,
                                          const ChangeSettings& settings) {
  auto exists = table_exists(db, table);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::unexpected(CoreError(errors::NoSuchTable{std::string(table)}));
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  Grid grid = given;
  grid.name = std::string(trim_white_space(grid.name));
  std::optional<std::string> from;
  if (rename_from && !trim_white_space(*rename_from).empty()) from = std::string(trim_white_space(*rename_from));
  auto listed = grids_of_table(db, table);
  if (!listed) return std::unexpected(listed.error());
  const Grid* stored = nullptr;
  if (from) {
    for (const SavedGrid& s : *listed) {
      if (same_name(s.grid.name, *from)) {
        stored = &s.grid;
        break;
      }
    }
    if (stored == nullptr) {
      return refuse(
          fmt::format("The grid '{}' is not on '{}' any more. Somebody may have deleted it. To make it again, "
                      "choose New grid\u2026 under More.",
                      *from, def->display_name),
          said("grid.noneKept", {{"name", *from}, {"table", def->display_name}}));
    }
    restore_hidden_columns(grid, *stored, visible);
  }
  auto checked = check_grid_definition(grid, *def);
  if (!checked) return checked;
  for (const SavedGrid& s : *listed) {
    if (&s.grid == stored || !same_name(s.grid.name, checked->name)) continue;
    return refuse(
        fmt::format("'{}' already has a grid called '{}'. Choose another name.", def->display_name, checked->name),
        said("grid.taken", {{"name", checked->name}, {"table", def->display_name}}));
  }
  const std::string definition = json::to_text(*checked);
  const std::string t(table);
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = run->run(grids_table_sql); !done) return std::unexpected(done.error());
  if (stored == nullptr) {
    if (auto done = run->run("INSERT INTO _sys_grids (table_ident, name, definition) VALUES (?1, ?2, ?3)", t,
                             checked->name, definition);
        !done) {
      return std::unexpected(done.error());
    }
  } else {
    if (auto done = run->run("UPDATE _sys_grids SET name = ?3, definition = ?4, updated_at = datetime('now')\n"
                             "             WHERE table_ident = ?1 AND name = ?2",
                             t, stored->name, checked->name, definition);
        !done) {
      return std::unexpected(done.error());
    }
    if (stored->name != checked->name) {
      if (auto done = rewrite_grid_name(*run, table, stored->name, checked->name); !done) {
        return std::unexpected(done.error());
      }
    }
  }
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  return checked;
}

velk::Expected<std::uint64_t, CoreError> delete_saved_grid(const Connection& db, std::string_view table,
                                                           std::string_view name, const ChangeSettings& settings) {
  auto present = has_grid_table(db);
  if (!present) return std::unexpected(present.error());
  if (!*present) return 0;
  auto found = find_grid(db, table, name);
  if (!found) return std::unexpected(found.error());
  if (!*found) return 0;
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done =
          run->run("DELETE FROM _sys_grids WHERE table_ident = ?1 AND name = ?2", std::string(table), (*found)->name);
      !done) {
    return std::unexpected(done.error());
  }
  auto cleared = forget_deleted_grid(*run, table, (*found)->name);
  if (!cleared) return cleared;
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  return cleared;
}

}  // namespace velk::core::design_store
