// Grid, GridColumn and SavedGrid: a table's saved column layouts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velk::core {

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

// The answer to delete_grid: how many show_form steps lost the grid.
struct GridDeleted {
  std::uint64_t steps = 0;
  bool operator==(const GridDeleted&) const = default;
};

}  // namespace velk::core
