// A table's saved grids as their commands keep them: listing, finding by name, checking, saving
// (with steps following a new name) and deleting. Grid names are the same when equal once
// trimmed and fully lower-cased.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/db/system_tables/lazy_tables.hpp"
#include "core/design/grid.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

inline constexpr std::uint16_t narrowest_column = 64;
inline constexpr std::uint16_t widest_column = 640;

// Issued by every save of a grid, so the first save creates the table.
inline constexpr std::string_view grids_table_sql = db::lazy_tables::grids;

// In name order, ASCII letters folded; damaged rows skipped; columns of gone fields dropped.
// None when the file has no grid table or the table does not exist.
velk::Expected<std::vector<SavedGrid>, CoreError> grids_of_table(const Connection& db, std::string_view table);

// The name inside each saved grid of the table, in the order above, as stored.
velk::Expected<std::vector<std::string>, CoreError> grid_names_of_table(const Connection& db, std::string_view table);

velk::Expected<std::optional<Grid>, CoreError> find_grid(const Connection& db, std::string_view table,
                                                         std::string_view name);

// Trimmed name, repeated columns dropped, widths put in 64..640; refuses a grid without columns
// or with a column on a field the table lacks.
velk::Expected<Grid, CoreError> check_grid_definition(const Grid& grid, const TableDef& table);

// Puts the stored grid's columns the caller cannot see back in place among the columns sent.
void restore_hidden_columns(Grid& grid, const Grid& stored, const TableDef& visible);

// `visible` is the caller's view of the table; gives the grid as stored.
velk::Expected<Grid, CoreError> save_grid(const Connection& db, std::string_view table, const Grid& given,
                                          const std::optional<std::string>& rename_from, const TableDef& visible,
                                          const ChangeSettings& settings = {});

// How many steps lost the grid; a grid that is not there is no error.
velk::Expected<std::uint64_t, CoreError> delete_saved_grid(const Connection& db, std::string_view table,
                                                           std::string_view name, const ChangeSettings& settings = {});

// Only the columns whose field the definition holds.
Grid visible_columns(Grid grid, const TableDef& def);

}  // namespace velk::core::design_store
