// Reading a crosstab's grouped results by their keys.
#include "core/report/crosstab/crosstab_cells.hpp"

#include <cstdlib>

#include "core/report/checked_at.hpp"
#include "core/report/crosstab/heading_label.hpp"

namespace velk::core::report {
namespace {

Value key_label(const std::vector<Value>& key) {
  if (key.size() == 1) return key.front();
  return Value::text(joined_heading_labels(key));
}

}  // namespace

std::string cell_key(std::string_view first, std::string_view second) {
  std::string key;
  key.reserve(first.size() + 1 + second.size());
  key += first;
  key += cell_key_joiner;
  key += second;
  return key;
}

Value cell_value(const CellMap& cells, std::string_view first, std::string_view second, std::size_t figure) {
  const auto found = cells.find(cell_key(first, second));
  if (found == cells.end() || figure >= found->second.size()) return Value::null();
  return found->second[figure];
}

Value line_cell(std::span<const std::string> line_keys, std::size_t line, std::string_view column_key,
                const CellMap& cells, std::size_t figure) {
  return cell_value(cells, checked(line_keys, line), column_key, figure);
}

std::vector<Value> line_cells(std::span<const std::size_t> columns, std::size_t line,
                              std::span<const std::string> line_keys, std::span<const std::string> column_keys,
                              const CellMap& cells, std::size_t figure) {
  const std::string& line_key = checked(line_keys, line);
  std::vector<Value> out;
  out.reserve(columns.size());
  for (const std::size_t c : columns) out.push_back(cell_value(cells, line_key, checked(column_keys, c), figure));
  return out;
}

std::vector<Value> cells_for_first_key(const CellMap& cells, std::string_view first,
                                       std::span<const std::string> second_keys, std::span<const std::size_t> chosen,
                                       std::size_t figure) {
  std::vector<Value> out;
  out.reserve(chosen.size());
  for (const std::size_t p : chosen) out.push_back(cell_value(cells, first, checked(second_keys, p), figure));
  return out;
}

std::vector<Value> cells_for_second_key(const CellMap& cells, std::span<const std::string> first_keys,
                                        std::span<const std::size_t> chosen, std::string_view second,
                                        std::size_t figure) {
  std::vector<Value> out;
  out.reserve(chosen.size());
  for (const std::size_t p : chosen) out.push_back(cell_value(cells, checked(first_keys, p), second, figure));
  return out;
}

std::vector<Value> values_at(std::span<const std::size_t> positions, std::span<const Value> values) {
  std::vector<Value> out;
  out.reserve(positions.size());
  for (const std::size_t p : positions) out.push_back(checked(values, p));
  return out;
}

std::vector<Value> key_labels(std::span<const std::size_t> positions, std::span<const std::vector<Value>> keys) {
  std::vector<Value> out;
  out.reserve(positions.size());
  for (const std::size_t p : positions) out.push_back(key_label(checked(keys, p)));
  return out;
}

std::optional<std::pair<std::size_t, CrosstabDown>> detail_line_heading(std::span<const CrosstabLine> lines,
                                                                        std::size_t levels,
                                                                        std::span<const std::size_t> columns,
                                                                        std::size_t from) {
  for (std::size_t i = from; i < lines.size(); ++i) {
    const CrosstabLine& line = lines[i];
    if (line.keys.size() != levels) continue;
    return std::pair{i, CrosstabDown{key_label(line.keys), values_at(columns, line.cells), line.total, line.averages}};
  }
  return std::nullopt;
}

std::vector<CrosstabFigures> build_figure_records(std::size_t from, std::size_t to, const FigureSources& s) {
  std::vector<CrosstabFigures> out;
  if (s.cells == nullptr) std::abort();
  for (std::size_t i = from; i < to; ++i) {
    CrosstabFigures f;
    f.field = checked(s.fields, i);
    f.summary = checked(s.figures, i).summary;
    f.cells.reserve(s.lines.size());
    for (const std::size_t line : s.lines) {
      f.cells.push_back(line_cells(s.columns, line, s.line_keys, s.column_keys, *s.cells, i));
    }
    f.totals = cells_for_second_key(*s.cells, s.line_keys, s.lines, s.all_key, i);
    f.column_totals = cells_for_first_key(*s.cells, s.all_key, s.column_keys, s.columns, i);
    f.grand_total = i < s.grand_totals.size() ? s.grand_totals[i] : Value::null();
    out.push_back(std::move(f));
  }
  return out;
}

std::vector<Total> crosstab_totals(const std::optional<Total>& cell, std::span<const Total> more) {
  std::vector<Total> out;
  out.reserve(more.size() + 1);
  if (cell) out.push_back(*cell);
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

}  // namespace velk::core::report
