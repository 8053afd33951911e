// Grid, GridColumn and SavedGrid: a table's saved column layouts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include "core/json/json.hpp"
#include "core/json/strict_names.hpp"

namespace velk::core::design {

struct GridColumn {
  std::string field;
  std::optional<std::uint16_t> width{};  // left out when absent
  bool operator==(const GridColumn&) const = default;
};

struct Grid {
  std::string name;
  std::vector<GridColumn> columns{};
  bool operator==(const Grid&) const = default;
};

struct SavedGrid {
  Grid grid;
  std::string created_at;
  std::string updated_at;
  bool operator==(const SavedGrid&) const = default;
};

// The answer to delete_grid: how many steps, in macros and in the buttons of forms and reports,
// named the deleted grid and lost that reference.
struct GridDeleted {
  std::uint64_t steps = 0;
  bool operator==(const GridDeleted&) const = default;
};

// A column's width is left out when absent.
constexpr auto describe(json::For<GridColumn>) {
  namespace j = json;
  return j::record("Column", j::member("field", &GridColumn::field),
                   j::member("width", &GridColumn::width, j::omit_default));
}

constexpr auto describe(json::For<Grid>) {
  namespace j = json;
  return j::record("Grid", j::member("name", &Grid::name), j::member("columns", &Grid::columns, j::defaulted));
}

constexpr auto describe(json::For<SavedGrid>) {
  namespace j = json;
  return j::record("SavedGrid", j::member("grid", &SavedGrid::grid), j::member("created_at", &SavedGrid::created_at),
                   j::member("updated_at", &SavedGrid::updated_at));
}

// The payload of the answer grid_deleted (a struct variant of Response).
constexpr auto describe(json::For<GridDeleted>) {
  namespace j = json;
  return j::record("GridDeleted", j::member("steps", &GridDeleted::steps));
}

}  // namespace velk::core::design
