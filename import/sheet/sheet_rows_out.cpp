// Handing a sheet's cells on row by row within the limits, and choosing a workbook reader by extension.
#include <algorithm>
#include <variant>

#include "core/value/errors/file_place.hpp"
#include "import/sheet/workbook_reader.hpp"
#include "import/source/file_bytes.hpp"

namespace velk::import {

SheetRowsOut::SheetRowsOut(SheetRowSink sink, bool whole, std::uint64_t most_cells)
    : sink_(std::move(sink)), whole_(whole), most_cells_(std::min(most_cells, most_sheet_cells)) {}

bool SheetRowsOut::put(std::uint32_t row, std::uint32_t column, RawCell cell) {
  if (row < 1 || column < 1 || row > most_sheet_rows || column > most_sheet_columns) return false;
  if (cells_ >= most_cells_) return false;
  if (std::holds_alternative<raw_cell::Empty>(cell)) return true;
  text_bytes_ += cell_text_bytes(cell);
  if (text_bytes_ > sheet_text_floor && text_bytes_ > most_sheet_text(bytes_read_ ? bytes_read_() : 0)) {
    too_much_text_ = true;
    return false;
  }
  ++cells_;
  if (seen_columns_.empty()) seen_columns_.resize(most_sheet_columns + 1);
  if (!seen_columns_[column]) {
    seen_columns_[column] = true;
    ++width_;
  }
  if (whole_) {
    all_.push_back({row, column, std::move(cell)});
    return true;
  }
  if (current_.number != 0 && row < current_.number) {
    out_of_order_ = true;
    return false;
  }
  if (row != current_.number) {
    if (current_.number != 0 && !hand_on_current()) return false;
    current_.number = row;
    ++filled_rows_;
  }
  current_.cells.emplace_back(column, std::move(cell));
  return true;
}

std::uint64_t cell_text_bytes(const RawCell& cell) {
  return std::visit(
      []<class Cell>(const Cell& held) -> std::uint64_t {
        if constexpr (requires { held.value.size(); })
          return held.value.size();
        else
          return 0;
      },
      cell);
}

ImportError SheetRowsOut::refusal(const std::string& name) const {
  if (too_much_text_)
    return broken_workbook("sheet " + name +
                           " holds more text than Velkora reads: its cells repeat long texts far beyond the size of "
                           "the file; shorten those texts or split the sheet, and import it again");
  return broken_workbook("sheet " + name + " is larger than Velkora reads");
}

bool SheetRowsOut::hand_on(SheetRow& row) {
  // A later cell at the same place stands.
  std::stable_sort(row.cells.begin(), row.cells.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    if (i + 1 < row.cells.size() && row.cells[i + 1].first == row.cells[i].first) continue;
    if (kept != i) row.cells[kept] = std::move(row.cells[i]);
    ++kept;
  }
  row.cells.resize(kept);
  row.passed_over = passed_over_ - passed_over_told_;
  passed_over_told_ = passed_over_;
  if (!sink_(row)) {
    stopped_ = true;
    return false;
  }
  return true;
}

bool SheetRowsOut::hand_on_current() {
  const bool on = hand_on(current_);
  current_.cells.clear();
  return on;
}

ImportResult<void> SheetRowsOut::finish(std::uint64_t part_bytes) {
  if (stopped_ || out_of_order_) return {};
  if (whole_) {
    std::stable_sort(all_.begin(), all_.end(), [](const Placed& a, const Placed& b) { return a.row < b.row; });
    for (std::size_t i = 0; i < all_.size(); ++i)
      if (i == 0 || all_[i].row != all_[i - 1].row) ++filled_rows_;
  }
  const std::uint64_t most =
      std::min(most_sheet_cells, std::max(padded_cells_floor, part_bytes * padded_cells_per_byte));
  if (filled_rows_ * width_ > most)
    return std::unexpected(reader_error(Reader::spreadsheet, "the sheet's used area is larger than Velkora reads"));
  if (!whole_) {
    if (current_.number != 0) hand_on_current();
    return {};
  }
  SheetRow row;
  for (std::size_t i = 0; i < all_.size() && !stopped_; ++i) {
    row.number = all_[i].row;
    row.cells.emplace_back(all_[i].column, std::move(all_[i].cell));
    if (i + 1 == all_.size() || all_[i + 1].row != row.number) {
      if (!hand_on(row)) break;
      row.cells.clear();
    }
  }
  all_.clear();
  return {};
}

ImportResult<void> read_sheet_rows(const std::function<ImportResult<void>(SheetRowsOut&)>& read,
                                   const SheetRowSink& sink, const std::function<void()>& restart, bool whole) {
  if (!whole) {
    SheetRowsOut out(sink);
    auto in_order = read(out);
    if (!out.out_of_order()) {
      if (out.stopped()) return {};
      return in_order;
    }
  }
  if (restart && !whole) restart();
  SheetRowsOut all(sink, true);
  auto read_whole = read(all);
  if (all.stopped()) return {};
  return read_whole;
}

ImportResult<UsedArea> whole_area(const std::function<ImportResult<void>(SheetRowsOut&)>& read) {
  std::vector<SheetRow> rows;
  auto read_rows = read_sheet_rows(
      read,
      [&](SheetRow& row) {
        rows.push_back(std::move(row));
        return true;
      },
      [&] { rows.clear(); });
  if (!read_rows) return std::unexpected(std::move(read_rows.error()));
  UsedArea area;
  for (const auto& row : rows) area.passed_over += row.passed_over;
  if (rows.empty()) return area;
  for (const auto& row : rows)
    for (const auto& cell : row.cells) area.columns.push_back(cell.first);
  std::sort(area.columns.begin(), area.columns.end());
  area.columns.erase(std::unique(area.columns.begin(), area.columns.end()), area.columns.end());
  area.first_row = rows.front().number;
  area.first_column = area.columns.front();
  area.width = area.columns.size();
  area.rows.resize(rows.back().number - area.first_row + 1);
  for (auto& row : rows) {
    auto& cells = area.rows[row.number - area.first_row];
    cells.resize(area.width);
    for (auto& [column, cell] : row.cells) {
      const auto at = std::lower_bound(area.columns.begin(), area.columns.end(), column) - area.columns.begin();
      cells[static_cast<std::size_t>(at)] = std::move(cell);
    }
  }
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
  // An OpenDocument file is a zip, never a compound file: one named .ods that is one is an older
  // workbook renamed, and is read by its bytes.
  if (ext == ".ods") {
    auto head = read_file_bytes(path, compound_file_magic.size());
    if (head && std::string_view(*head).starts_with(compound_file_magic)) return open_xls(path);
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
