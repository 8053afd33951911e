// Saved grids as schema changes read and trim them; the grid table is made on first save, so
// a file may not have it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/grid.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

struct StoredGrid {
  std::int64_t id = 0;
  std::string table;
  Grid grid;
};

// Every grid whose definition reads as a Grid (others are left alone), by table and name
// regardless of case; none when the file has no grid table.
velk::Expected<std::vector<StoredGrid>, CoreError> stored_grids(const Connection& db);

// The names of the table's grids with a column on the field, by name regardless of case.
velk::Expected<std::vector<std::string>, CoreError> grids_showing_field(const Connection& db, std::string_view table,
                                                                        std::string_view field);

// Every grid loses the columns whose field its table no longer has; a grid of a table that cannot
// be read keeps every column, and a grid left with none stays.
velk::Expected<void, CoreError> prune_grids(ChangeRun& run);

// The table's grids lose any column already naming `field`, so a new field never turns up in an old grid.
velk::Expected<void, CoreError> drop_grid_columns(ChangeRun& run, std::string_view table, std::string_view field);

}  // namespace velk::core::design_store
