// Reading a crosstab's grouped results by their keys: single cells, the cells of a line or a
// column, key labels, line headings and the figure records of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/report/report_answers.hpp"
#include "core/report/report_parts.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/value.hpp"

namespace velk::core::report {

// The figures of each group, one value per figure, under the line's and the column's key texts
// joined by U+0001 (totals under a fixed key text standing for all lines or all columns).
using CellMap = std::unordered_map<std::string, std::vector<Value>>;

inline constexpr char cell_key_joiner = '\x01';

std::string cell_key(std::string_view first, std::string_view second);

// A copy of the value at `figure` under the two keys; null when the key or the figure is missing.
Value cell_value(const CellMap& cells, std::string_view first, std::string_view second, std::size_t figure);

// The cell of one line (by position in the line keys) and one column key.
Value line_cell(std::span<const std::string> line_keys, std::size_t line, std::string_view column_key,
                const CellMap& cells, std::size_t figure);

// The cells of one line at the chosen column positions.
std::vector<Value> line_cells(std::span<const std::size_t> columns, std::size_t line,
                              std::span<const std::string> line_keys, std::span<const std::string> column_keys,
                              const CellMap& cells, std::size_t figure);

// Under one fixed first key, the cell of each chosen second key.
std::vector<Value> cells_for_first_key(const CellMap& cells, std::string_view first,
                                       std::span<const std::string> second_keys, std::span<const std::size_t> chosen,
                                       std::size_t figure);

// With one fixed second key, the cell of each chosen first key.
std::vector<Value> cells_for_second_key(const CellMap& cells, std::span<const std::string> first_keys,
                                        std::span<const std::size_t> chosen, std::string_view second,
                                        std::size_t figure);

// Copies of the values at the positions, in the positions' order.
std::vector<Value> values_at(std::span<const std::size_t> positions, std::span<const Value> values);

// The label of each chosen key: a one-value key is that value itself; any other key is a text of
// its parts' heading labels joined by " · ".
std::vector<Value> key_labels(std::span<const std::size_t> positions, std::span<const std::vector<Value>> keys);

// From `from` on, the first line whose key has one part per level (subtotal lines are passed
// over), with its position and its heading as key_labels makes it, carrying its cells of the
// `columns` positions, its total and its averages.
std::optional<std::pair<std::size_t, CrosstabDown>> detail_line_heading(std::span<const CrosstabLine> lines,
                                                                        std::size_t levels,
                                                                        std::span<const std::size_t> columns,
                                                                        std::size_t from = 0);

// Where the figures of a run are read from.
struct FigureSources {
  std::span<const FieldDef> fields;  // the definition of each figure's field, by figure position
  std::span<const Total> figures;
  std::span<const std::size_t> lines;    // chosen line positions
  std::span<const std::size_t> columns;  // chosen column positions
  std::span<const std::string> line_keys;
  std::span<const std::string> column_keys;
  const CellMap* cells = nullptr;
  std::string_view all_key;  // the fixed key text of the totals
  std::span<const Value> grand_totals;
};

// One record per figure position of [from, to): its cells, line totals, column totals and grand
// total (null when fewer grand totals were worked out).
std::vector<CrosstabFigures> build_figure_records(std::size_t from, std::size_t to, const FigureSources& sources);

// The cell figure first, when there is one, then the further figures.
std::vector<Total> crosstab_totals(const std::optional<Total>& cell, std::span<const Total> more);

}  // namespace velk::core::report
