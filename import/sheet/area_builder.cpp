// Placing a sheet's cells into its used area, and choosing a workbook reader by extension.
#include <algorithm>

#include "core/value/file_place.hpp"
#include "import/sheet/workbook_reader.hpp"
#include "import/source/file_bytes.hpp"

namespace velk::import {

bool AreaBuilder::put(std::uint32_t row, std::uint32_t column, RawCell cell) {
  if (row < 1 || column < 1 || row > most_sheet_rows || column > most_sheet_columns) return false;
  if (cells_.size() >= most_cells_) return false;
  if (std::holds_alternative<raw_cell::Empty>(cell)) return true;
  cells_.push_back({row, column, std::move(cell)});
  return true;
}

ImportResult<UsedArea> AreaBuilder::finish(std::uint64_t part_bytes) {
  UsedArea area;
  if (cells_.empty()) return area;
  std::stable_sort(cells_.begin(), cells_.end(), [](const Placed& a, const Placed& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  std::uint64_t filled_rows = 0;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    area.columns.push_back(cells_[i].column);
    if (i == 0 || cells_[i].row != cells_[i - 1].row) ++filled_rows;
  }
  std::sort(area.columns.begin(), area.columns.end());
  area.columns.erase(std::unique(area.columns.begin(), area.columns.end()), area.columns.end());
  area.first_row = cells_.front().row;
  area.first_column = area.columns.front();
  area.width = area.columns.size();
  const std::uint64_t most =
      std::min(most_sheet_cells, std::max(padded_cells_floor, part_bytes * padded_cells_per_byte));
  if (filled_rows * area.width > most)
    return std::unexpected(reader_error(Reader::spreadsheet, "the sheet's used area is larger than Velkora reads"));
  area.rows.resize(cells_.back().row - area.first_row + 1);
  for (auto& c : cells_) {
    auto& row = area.rows[c.row - area.first_row];
    if (row.empty()) row.resize(area.width);
    const auto at = std::lower_bound(area.columns.begin(), area.columns.end(), c.column) - area.columns.begin();
    row[static_cast<std::size_t>(at)] = std::move(c.cell);  // a later cell at the same place stands
  }
  cells_.clear();
  return area;
}

ImportResult<std::unique_ptr<WorkbookReader>> open_workbook_reader(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return std::unexpected(plain_error(core::value::display_path(path) + " could not be opened: no such file."));
  std::string ext = core::value::display_path(path.extension());
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (ext == ".xlsx" || ext == ".xlsm" || ext == ".xlam" || ext == ".xlsb") {
    auto head = read_file_bytes(path, compound_file_magic.size());
    if (head && std::string_view(*head).starts_with(compound_file_magic)) return open_compound_ooxml(path);
  }
  if (ext == ".xlsx" || ext == ".xlsm" || ext == ".xlam") return open_xlsx(path);
  if (ext == ".ods") return open_ods(path);
  if (ext == ".xls" || ext == ".xla") return open_xls(path);
  if (ext == ".xlsb") return open_xlsb(path);
  for (auto open : {open_xls, open_xlsx, open_xlsb}) {
    if (auto reader = open(path)) return reader;
  }
  return open_ods(path);
}

}  // namespace velk::import
