// A table's scan: its rows read once as the reader sends them, each column's kind gathered a
// cell at a time, and only the first rows' cells kept.
#include "import/access/access_scan.hpp"

#include <algorithm>

#include "core/value/errors/file_place.hpp"
#include "import/access/access_source.hpp"

namespace velk::import {
namespace {

namespace ft = core::value::field_type;
using Kind = SheetCell::Kind;

bool year_column(const AccessColumnDef& column) {
  using namespace access_type;
  return column.type == byte || column.type == integer || column.type == long_integer || column.type == large_number;
}

}  // namespace

void AccessDates::add(const SheetCell& cell) {
  if (!cell.holds_something()) return;
  dates = dates && cell.kind == Kind::date && !cell.time;
  times = times && cell.kind == Kind::time;
}

core::value::FieldType AccessDates::kind() const {
  if (dates) return ft::Date{};
  return times ? core::value::FieldType{ft::Time{}} : core::value::FieldType{ft::Timestamp{}};
}

ImportResult<AccessScan> scan_access_table(const AccessFile& file, const std::string& name,
                                           const std::filesystem::path& path) {
  AccessScan out;
  out.name = name;
  auto catalog = file.catalog();
  if (!catalog) return std::unexpected(std::move(catalog.error()));
  const bool listed = std::any_of(catalog->begin(), catalog->end(),
                                  [&](const CatalogEntry& e) { return e.type == 1 && e.name == out.name; });
  if (!listed) {
    return std::unexpected(plain_error("The table '" + out.name + "' is no longer in " +
                                       core::value::display_path(path) + "; the file changed while it was open."));
  }
  std::vector<AccessDates> dates;
  std::vector<ColumnTally> years;
  std::vector<bool> unreadable;
  CellRows first;  // every column's cells, until the columns kept are known
  auto end = file.stream_table(
      out.name, [&](const std::vector<AccessColumnDef>& columns, std::vector<AccessValue>& row) -> ImportResult<void> {
        if (dates.empty()) {
          dates.resize(columns.size());
          years.resize(columns.size());
          unreadable.resize(columns.size(), false);
        }
        std::vector<SheetCell> cells;
        const bool sample = first.size() < access_sample_rows;
        for (std::size_t c = 0; c < columns.size(); ++c) {
          if (std::holds_alternative<access_value::Unreadable>(row[c])) unreadable[c] = true;
          SheetCell cell = convert_access_value(row[c]);
          dates[c].add(cell);
          if (year_column(columns[c])) years[c].add(cell);
          if (sample) cells.push_back(std::move(cell));
        }
        if (sample) first.push_back(std::move(cells));
        return {};
      });
  if (!end) return std::unexpected(std::move(end.error()));
  const std::size_t count = end->columns.size();
  dates.resize(count);
  years.resize(count);
  unreadable.resize(count, false);
  const bool access97 = !file.stores_utf16();
  for (std::size_t c = 0; c < count; ++c) {
    out.columns.push_back(describe_access_column(end->columns[c], dates[c], access97));
    if (unreadable[c]) {
      out.columns.back().kind.reset();
      out.unreadable_columns.push_back(out.columns.back().name);
    }
    if (!out.columns.back().kind) continue;
    out.kept.push_back(c);
    out.years.push_back(years[c].years());
  }
  for (auto& row : first) {
    std::vector<SheetCell> kept;
    kept.reserve(out.kept.size());
    for (const auto c : out.kept) kept.push_back(std::move(row[c]));
    out.first_rows.push_back(std::move(kept));
  }
  out.defs = std::move(end->columns);
  out.rows = end->rows;
  out.unreadable = end->unreadable;
  out.counted = end->counted;
  return out;
}

}  // namespace velk::import
