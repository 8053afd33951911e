// The crosstab run, in the steps the in-browser engine takes too: the shape the layout asks for,
// the keys, the keys shown within the limits, the columns an average reads, the cells, the lines
// and the answer. Where the cells sum up exactly, one grouped query of the finest keys gives the
// count, the keys down and across, and every cell and grand total summed up in memory; the size
// limits are tested once that pass has the keys, and the pass stops early once it has met more keys
// than any crosstab may show. Elsewhere SQLite works out the count and the keys on their own, the
// limits are tested before any grouped query, and the cells are one grouped query per pair of key
// depths and one for the grand totals.
#include "core/report/crosstab/crosstab_run.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/row_readers.hpp"
#include "core/report/crosstab/crosstab_average.hpp"
#include "core/report/crosstab/crosstab_cells.hpp"
#include "core/report/crosstab/crosstab_keys.hpp"
#include "core/report/crosstab/crosstab_limits.hpp"
#include "core/report/crosstab/crosstab_numbers.hpp"
#include "core/report/crosstab/crosstab_rollup.hpp"
#include "core/report/sql/crosstab_sql.hpp"
#include "core/report/crosstab/heading_label.hpp"
#include "core/report/report_fields.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/position_matching.hpp"

namespace velk::core::report {
namespace {

constexpr std::string_view all_key = "[]";

bool is_exact(const Total& total, const FieldDef& field, bool averages) {
  const FieldKind kind = field_kind(field.field_type);
  return averages && total.summary == Summary::average && (kind == FieldKind::integer || kind == FieldKind::decimal);
}

// Everything the grouped queries need and fill.
struct CellWork {
  std::string_view source;
  const Selection* selection = nullptr;
  std::span<const Total> totals;
  std::span<const FieldDef> fields;
  std::span<const FieldDef> down;
  std::span<const FieldDef> across;
  std::vector<std::size_t> down_depths;
  std::vector<std::size_t> across_depths;
  const std::unordered_map<std::string, std::size_t>* column_index = nullptr;  // only while averages are shown
};

velk::Expected<Value, CoreError> stored_at(const Statement& stmt, int column, const FieldType& type) {
  auto stored = read_stored_value(stmt, column);
  if (!stored) return std::unexpected(CoreError(stored.error()));
  return value_from_column(type, *stored);
}

velk::Expected<void, CoreError> read_group(const Connection& db, const CellWork& work, const std::vector<bool>& exact,
                                           std::size_t d, std::size_t a, CrosstabCells& out) {
  const std::vector<std::string> keys = crosstab_key_sql(work.down.first(d), work.across.first(a), work.source);
  std::vector<std::string> figures = crosstab_figure_sql(work.totals, work.fields, work.source);
  for (std::size_t i = 0; i < work.totals.size(); ++i) {
    if (!exact[i]) continue;
    const std::string column = column_of(work.source, work.fields[i]);
    figures.push_back(fmt::format("sum({})", column));
    figures.push_back(fmt::format("count({})", column));
  }
  const std::string key_list = fmt::format("{}", fmt::join(keys, ", "));
  const std::string sql = fmt::format("SELECT {}, {} FROM {}{} GROUP BY {}", fmt::join(figures, ", "), key_list,
                                      work.source, where_clause(*work.selection), key_list);
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, work.selection->params);
  const bool positions = work.column_index != nullptr && a == work.across.size();
  std::vector<Value> down_part;
  std::vector<Value> across_part;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    std::vector<Value> entry;
    entry.reserve(figures.size());
    int at = 0;
    for (std::size_t i = 0; i < work.totals.size(); ++i, ++at) {
      auto stored = read_stored_value(*stmt, at);
      if (!stored) return std::unexpected(CoreError(stored.error()));
      entry.push_back(read_figure(work.totals[i].summary, work.fields[i].field_type, *stored));
    }
    for (std::size_t i = 0; i < work.totals.size(); ++i) {
      if (!exact[i]) continue;
      for (int k = 0; k < 2; ++k, ++at) {
        auto stored = read_stored_value(*stmt, at);
        if (!stored) return std::unexpected(CoreError(stored.error()));
        const auto* whole = std::get_if<std::int64_t>(&*stored);
        entry.push_back(whole != nullptr ? Value::integer(*whole) : Value::null());
      }
    }
    down_part.clear();
    across_part.clear();
    for (std::size_t i = 0; i < d; ++i, ++at) {
      auto v = stored_at(*stmt, at, work.down[i].field_type);
      if (!v) return std::unexpected(v.error());
      down_part.push_back(std::move(*v));
    }
    for (std::size_t i = 0; i < a; ++i, ++at) {
      auto v = stored_at(*stmt, at, work.across[i].field_type);
      if (!v) return std::unexpected(v.error());
      across_part.push_back(std::move(*v));
    }
    std::string line = key_text(down_part);
    const std::string column = key_text(across_part);
    if (positions) {
      if (auto found = work.column_index->find(column); found != work.column_index->end()) {
        out.positions[line].push_back(found->second);
      }
    }
    out.map.insert_or_assign(cell_key(line, column), std::move(entry));
  }
  return {};
}

velk::Expected<CrosstabCells, CoreError> read_crosstab_cells(const Connection& db, const CellWork& work,
                                                             const std::vector<bool>& exact) {
  CrosstabCells out;
  for (std::size_t d : work.down_depths) {
    for (std::size_t a : work.across_depths) {
      if (d == 0 && a == 0) continue;
      if (auto ok = read_group(db, work, exact, d, a, out); !ok) return std::unexpected(ok.error());
    }
  }
  for (auto& [line, list] : out.positions) std::sort(list.begin(), list.end());
  return out;
}

// The depths of a side's keys, subtotal keys included, as key_depths finds them once the keys are
// read, for a side that has records.
std::vector<std::size_t> planned_depths(std::size_t levels, bool subtotals) {
  std::vector<std::size_t> depths{0, levels};
  if (subtotals && levels >= 2) {
    for (std::size_t f = levels - 1; f >= 1; --f) depths.push_back(f);
  }
  return depths;
}

// The keys down and across read with the cells: their full keys, the number of records, and
// the finest groups summed up, where that is exact.
struct FinestPass {
  CrosstabKeySet down;
  CrosstabKeySet across;
  std::int64_t records = 0;
  bool summed = true;  // every group went into the rollup
};

// How many keys a side may come to before the size limits must refuse the crosstab; past them the
// pass stops, and the keys are read on their own so that the refusal can count them.
struct KeyBounds {
  std::size_t across = most_worked_out_columns;
  std::optional<std::size_t> down;
};

enum class PassEnd { read, too_many_keys, failed };

// One grouped query of the finest pair of depths, fed to the rollup and the key sets. Once a group
// can't be summed up exactly, the rest are read for their keys alone.
PassEnd read_finest_groups(const Connection& db, const CellWork& work, const RollupPlan& plan, CrosstabRollup& rollup,
                           const KeyBounds& bounds, FinestPass& pass) {
  const std::vector<std::string> keys = crosstab_key_sql(work.down, work.across, work.source);
  const std::string key_list = fmt::format("{}", fmt::join(keys, ", "));
  const std::string sql = fmt::format("SELECT {}, {}, count(*) FROM {}{} GROUP BY {}", fmt::join(plan.sql, ", "),
                                      key_list, work.source, where_clause(*work.selection), key_list);
  auto stmt = db.prepare(sql);
  if (!stmt) return PassEnd::failed;
  bind_values(*stmt, work.selection->params);
  const int figures = static_cast<int>(plan.sql.size());
  const int down_at = figures;
  const int across_at = down_at + static_cast<int>(work.down.size());
  const int count_at = across_at + static_cast<int>(work.across.size());
  FineGroup group;
  std::vector<SqlValue> stored;
  while (true) {
    auto row = stmt->step();
    if (!row) return PassEnd::failed;
    if (!*row) break;
    stored.clear();
    for (int at = 0; at < count_at; ++at) {
      auto v = read_stored_value(*stmt, at);
      if (!v) return PassEnd::failed;
      stored.push_back(std::move(*v));
    }
    const std::span<const SqlValue> all(stored);
    pass.down.add(all.subspan(static_cast<std::size_t>(down_at), work.down.size()));
    pass.across.add(all.subspan(static_cast<std::size_t>(across_at), work.across.size()));
    if (pass.across.size() > bounds.across || (bounds.down && pass.down.size() > *bounds.down)) {
      return PassEnd::too_many_keys;
    }
    pass.records += stmt->column_int64(count_at);
    if (!pass.summed) continue;
    group.figures.assign(stored.begin(), stored.begin() + figures);
    group.down.clear();
    group.across.clear();
    for (std::size_t i = 0; i < work.down.size(); ++i) {
      group.down.push_back(value_from_column(work.down[i].field_type, all[static_cast<std::size_t>(down_at) + i]));
    }
    for (std::size_t i = 0; i < work.across.size(); ++i) {
      group.across.push_back(
          value_from_column(work.across[i].field_type, all[static_cast<std::size_t>(across_at) + i]));
    }
    pass.summed = rollup.add(group);
  }
  return PassEnd::read;
}

// The cells of every depth pair by one grouped query per pair, worked out again without the exact
// averages whose sums overflow.
velk::Expected<CrosstabCells, CoreError> crosstab_cells(const Connection& db, const CellWork& work,
                                                        std::vector<bool>& exact, std::int64_t records) {
  auto cells = read_crosstab_cells(db, work, exact);
  while (!cells) {
    if (!is_integer_overflow(cells.error()) || std::none_of(exact.begin(), exact.end(), [](bool e) { return e; })) {
      return std::unexpected(cells.error());
    }
    auto flagged = find_overflowing_sums(db, work.source, *work.selection, work.fields, exact, records);
    if (!flagged) return std::unexpected(flagged.error());
    if (std::none_of(flagged->begin(), flagged->end(), [](bool f) { return f; })) return std::unexpected(cells.error());
    for (std::size_t i = 0; i < exact.size(); ++i) exact[i] = exact[i] && !(*flagged)[i];
    cells = read_crosstab_cells(db, work, exact);
  }
  return cells;
}

// A set of levels as one field: the level itself, or a text field named after all of them.
FieldDef levels_field(std::span<const FieldDef> levels) {
  if (levels.size() == 1) return levels.front();
  FieldDef f = levels.front();
  std::vector<std::string> names;
  for (const FieldDef& level : levels) names.push_back(level.display_name);
  f.display_name = fmt::format("{}", fmt::join(names, " \u00B7 "));
  f.field_type = field_type::Text{};
  f.calculated = false;
  f.summarises = false;
  f.formula.reset();
  f.default_value.reset();
  f.rules.clear();
  f.formatting.clear();
  f.shown = Shown{};
  return f;
}

std::vector<std::string> texts_of(std::span<const CrosstabKey> keys) {
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const CrosstabKey& k : keys) out.push_back(key_text(k));
  return out;
}

// What the layout asks for: the levels down and across, the totals over their fields, and how the
// lines end; `exact` marks the averages whose cells keep their sum and count, so the average per
// column can be exact.
struct CrosstabShape {
  std::vector<FieldDef> down;
  std::vector<FieldDef> across;
  std::vector<Total> totals;
  std::vector<FieldDef> fields;
  bool subtotals = true;
  TotalKind row_totals = TotalKind::total;
  bool averages = false;
  bool side_by_side = false;
  std::optional<std::uint16_t> last;  // only the last columns, on a crosstab with one level across
  std::vector<bool> exact;
};

velk::Expected<CrosstabShape, CoreError> crosstab_shape(const layout::Crosstab& cross, const TableDef& table) {
  auto down = crosstab_level_fields(cross.down, cross.down_inner, table.fields);
  if (!down) return std::unexpected(down.error());
  auto across = crosstab_level_fields(cross.across, cross.across_inner, table.fields);
  if (!across) return std::unexpected(across.error());
  CrosstabShape shape;
  shape.totals = crosstab_totals(cross.cell, cross.more);
  auto fields = figure_fields(shape.totals, table.fields);
  if (!fields) return std::unexpected(fields.error());
  shape.down = std::move(*down);
  shape.across = std::move(*across);
  shape.fields = std::move(*fields);
  shape.subtotals = cross.subtotals;
  shape.row_totals = cross.row_totals.value_or(TotalKind::total);
  shape.averages = shape.row_totals == TotalKind::average || shape.row_totals == TotalKind::both;
  shape.side_by_side = cross.side_by_side && !cross.more.empty();
  if (shape.across.size() == 1) shape.last = cross.last_columns;
  for (std::size_t i = 0; i < shape.totals.size(); ++i) {
    shape.exact.push_back(is_exact(shape.totals[i], shape.fields[i], shape.averages));
  }
  return shape;
}

// The finest pass, where the cells sum up exactly: its plan, the depths it sums up for, what the
// rollup is asked, the rollup and the keys it read. It stays where it is made: the rollup holds
// its plan and its ask.
struct FinestRead {
  std::optional<RollupPlan> plan;
  std::vector<std::size_t> down_planned;
  std::vector<std::size_t> across_planned;
  RollupAsk ask;
  std::optional<CrosstabRollup> rollup;
  std::optional<FinestPass> pass;

  FinestRead(const CrosstabShape& shape, CrosstabGrouping grouping, std::string_view source)
      : plan(grouping == CrosstabGrouping::summed_up ? rollup_plan(shape.totals, shape.fields, source) : std::nullopt),
        down_planned(planned_depths(shape.down.size(), shape.subtotals)),
        across_planned(shape.last ? std::vector<std::size_t>{0, 1}
                                  : planned_depths(shape.across.size(), shape.subtotals)) {
    ask.down_depths = down_planned;
    ask.across_depths = across_planned;
    ask.across_levels = shape.across.size();
    ask.exact = &shape.exact;
  }
  FinestRead(const FinestRead&) = delete;
  FinestRead& operator=(const FinestRead&) = delete;
};

// Every key down and across that the records hold, in order, and the number of records.
struct CrosstabKeys {
  std::vector<CrosstabKey> down;
  std::vector<CrosstabKey> across;
  std::int64_t records = 0;
};

// Where the cells sum up exactly, one grouped query of the finest keys gives the keys, the number
// of records and every cell; elsewhere, or when that query fails or meets more keys than the
// limits allow, the keys and the count are read on their own.
velk::Expected<CrosstabKeys, CoreError> read_keys(const Connection& db, const CellWork& work,
                                                  const CrosstabShape& shape, FinestRead& finest) {
  if (finest.plan) {
    finest.rollup.emplace(*finest.plan, finest.ask);
    KeyBounds bounds;
    if (shape.down.size() > 1) bounds.down = most_crosstab_rows;
    if (shape.totals.size() >= 2) {
      // Every row of a crosstab counts each total at least once, with the total row besides.
      const std::size_t by_figures = static_cast<std::size_t>(most_crosstab_figures) / shape.totals.size();
      bounds.down = std::min(bounds.down.value_or(by_figures), by_figures);
    }
    finest.pass.emplace(FinestPass{CrosstabKeySet(shape.down), CrosstabKeySet(shape.across)});
    if (read_finest_groups(db, work, *finest.plan, *finest.rollup, bounds, *finest.pass) != PassEnd::read) {
      finest.pass.reset();
    }
  }
  if (finest.pass) return CrosstabKeys{finest.pass->down.sorted(), finest.pass->across.sorted(), finest.pass->records};
  CrosstabKeys keys;
  auto count = count_rows(db, work.source, *work.selection, std::nullopt);
  if (!count) return std::unexpected(count.error());
  keys.records = *count;
  auto down = read_crosstab_keys(db, work.source, *work.selection, shape.down);
  if (!down) return std::unexpected(down.error());
  auto across = read_crosstab_keys(db, work.source, *work.selection, shape.across);
  if (!across) return std::unexpected(across.error());
  keys.down = std::move(*down);
  keys.across = std::move(*across);
  return keys;
}

// The keys the crosstab shows, subtotal keys among them; refused when there are more than it may show.
struct ShownKeys {
  std::vector<CrosstabKey> lines;
  std::vector<CrosstabKey> columns;
};

velk::Expected<ShownKeys, CoreError> shown_keys(const CrosstabKeys& keys, const CrosstabShape& shape) {
  CrosstabSize size;
  size.keys_across = keys.across.size();
  size.totals = shape.totals.size();
  size.down_levels = shape.down.size();
  size.across_levels = shape.across.size();
  size.subtotals = shape.subtotals;
  size.side_by_side = shape.side_by_side;
  size.row_total = shape.row_totals != TotalKind::neither;
  size.averages = shape.averages;
  ShownKeys shown;
  if (shape.last) {
    size.last = *shape.last;
    const std::size_t count = std::min<std::size_t>(*shape.last, keys.across.size());
    shown.columns.assign(keys.across.end() - static_cast<std::ptrdiff_t>(count), keys.across.end());
  } else {
    shown.columns = with_subtotal_keys(keys.across, shape.subtotals);
  }
  size.columns = shown.columns.size();
  if (auto ok = check_crosstab_columns(size); !ok) return std::unexpected(ok.error());
  shown.lines = with_subtotal_keys(keys.down, shape.subtotals);
  size.rows = shown.lines.size();
  if (auto ok = check_crosstab_rows(size); !ok) return std::unexpected(ok.error());
  return shown;
}

// The keys across as an average reads them: all of them, the columns not shown included.
struct AverageColumns {
  std::vector<std::string> texts;
  MatchedFlags blank;
  std::size_t averaged = 0;
  std::unordered_map<std::string, std::size_t> index;  // only while averages are shown
};

AverageColumns average_columns(const CrosstabKeys& keys, const CrosstabShape& shape) {
  AverageColumns columns;
  columns.texts = texts_of(keys.across);
  for (std::size_t i = 0; i < keys.across.size(); ++i) {
    const auto& key = keys.across[i];
    columns.blank.push_back(std::any_of(key.begin(), key.end(), [](const Value& v) { return v.is_null(); }) ? 1 : 0);
    if (!columns.blank.back()) ++columns.averaged;
    if (shape.averages) columns.index.emplace(columns.texts[i], i);
  }
  return columns;
}

// The cells of every pair of key depths shown and the grand totals: summed up from the finest pass
// where it read them all, else by the grouped queries.
velk::Expected<CrosstabCells, CoreError> read_cells(const Connection& db, CellWork& work, CrosstabShape& shape,
                                                    const ShownKeys& shown, const AverageColumns& columns,
                                                    FinestRead& finest, std::int64_t records, const TableDef& table) {
  work.down_depths = key_depths(shown.lines);
  work.across_depths = key_depths(shown.columns);
  work.column_index = shape.averages ? &columns.index : nullptr;
  std::optional<CrosstabCells> rolled;
  if (finest.pass && finest.pass->summed && work.down_depths == finest.down_planned &&
      work.across_depths == finest.across_planned) {
    finest.ask.records = records;
    finest.ask.column_index = work.column_index;
    rolled = finest.rollup->finish();
  }
  auto cells = rolled ? velk::Expected<CrosstabCells, CoreError>(std::move(*rolled))
                      : crosstab_cells(db, work, shape.exact, records);
  if (!cells) return std::unexpected(cells.error());
  if (cells->grand.empty()) {
    auto grand = total_figures(db, work.source, table, shape.totals, *work.selection, std::nullopt);
    if (!grand) return std::unexpected(grand.error());
    for (Figure& f : *grand) cells->grand.push_back(std::move(f.value));
  }
  return cells;
}

// The averages per column of a line, one per total; none unless the layout shows them.
std::vector<Value> line_averages(const CrosstabShape& shape, const CrosstabAverages& book, std::string_view line) {
  std::vector<Value> out;
  if (!shape.averages) return out;
  for (std::size_t k = 0; k < shape.totals.size(); ++k) out.push_back(crosstab_line_average(book, line, k));
  return out;
}

std::vector<std::size_t> every_position(std::size_t count) {
  std::vector<std::size_t> out(count);
  std::iota(out.begin(), out.end(), std::size_t{0});
  return out;
}

// Every line shown, subtotal lines among them, with its cells of the first total, its total and its averages.
std::vector<CrosstabLine> level_lines(const CrosstabShape& shape, const ShownKeys& shown, const CrosstabCells& cells,
                                      const CrosstabAverages& book) {
  const std::vector<std::string> line_texts = texts_of(shown.lines);
  const std::vector<std::string> column_texts = texts_of(shown.columns);
  const std::vector<std::size_t> every_column = every_position(shown.columns.size());
  std::vector<CrosstabLine> lines;
  lines.reserve(shown.lines.size());
  for (std::size_t r = 0; r < shown.lines.size(); ++r) {
    CrosstabLine line;
    line.keys = shown.lines[r];
    line.cells = line_cells(every_column, r, line_texts, column_texts, cells.map, 0);
    line.total = line_cell(line_texts, r, all_key, cells.map, 0);
    line.averages = line_averages(shape, book, line_texts[r]);
    lines.push_back(std::move(line));
  }
  return lines;
}

// The answer: the full lines and columns with their headings, the figures of the other totals, the
// levels and the averages.
CrosstabRun crosstab_answer(const CrosstabShape& shape, const CrosstabKeys& keys, const ShownKeys& shown,
                            const CrosstabCells& cells, std::vector<CrosstabLine> lines, const AverageColumns& columns,
                            const CrosstabAverages& book) {
  const std::vector<std::string> line_texts = texts_of(shown.lines);
  const std::vector<std::string> column_texts = texts_of(shown.columns);
  const std::vector<std::size_t> every_row = every_position(shown.lines.size());
  const std::vector<std::size_t> every_column = every_position(shown.columns.size());
  const std::vector<Value> column_totals = cells_for_first_key(cells.map, all_key, column_texts, every_column, 0);
  const std::vector<std::size_t> full_rows =
      positions_with_part_count(0, shown.lines.size(), std::span<const CrosstabKey>(shown.lines), shape.down.size());
  const std::vector<std::size_t> full_columns = positions_with_part_count_2(
      0, shown.columns.size(), std::span<const CrosstabKey>(shown.columns), shape.across.size());

  CrosstabRun out;
  out.across = key_labels(full_columns, shown.columns);
  for (auto heading = detail_line_heading(lines, shape.down.size(), full_columns); heading;
       heading = detail_line_heading(lines, shape.down.size(), full_columns, heading->first + 1)) {
    out.down.push_back(std::move(heading->second));
  }
  out.column_totals = values_at(full_columns, column_totals);
  out.grand_total = cells.grand.empty() ? Value::null() : cells.grand.front();
  FigureSources sources{shape.fields, shape.totals, full_rows, full_columns, line_texts,
                        column_texts, &cells.map,   all_key,   cells.grand};
  out.more = build_figure_records(1, shape.totals.size(), sources);
  if (shape.down.size() > 1 || shape.across.size() > 1) {
    CrosstabLevels levels;
    levels.down_fields = shape.down;
    levels.across_fields = shape.across;
    levels.across = shown.columns;
    levels.column_totals = column_totals;
    sources.lines = every_row;
    sources.columns = every_column;
    levels.more = build_figure_records(1, shape.totals.size(), sources);
    levels.down = std::move(lines);
    out.levels = std::move(levels);
  }
  out.all_columns = shape.last || shape.averages ? keys.across.size() : 0;
  out.averages = line_averages(shape, book, all_key);
  if (shape.averages) {
    out.average_columns = columns.averaged;
    out.average_blank_left_out = std::find(columns.blank.begin(), columns.blank.end(), 1) != columns.blank.end();
  }
  return out;
}

}  // namespace

velk::Expected<std::vector<bool>, CoreError> find_overflowing_sums(const Connection& db, std::string_view source,
                                                                   const Selection& selection,
                                                                   std::span<const FieldDef> fields,
                                                                   const std::vector<bool>& exact,
                                                                   std::int64_t records) {
  std::vector<bool> flags(exact.size(), false);
  const MatchedFlags marks(exact.begin(), exact.end());
  const std::vector<std::uint64_t> marked = marked_positions(0, marks.size(), marks);
  if (marked.empty()) return flags;
  const std::vector<std::string> ranges = range_sql(marked, fields, source);
  auto stmt = db.prepare(fmt::format("SELECT {} FROM {}{}", fmt::join(ranges, ", "), source, where_clause(selection)));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, selection.params);
  auto row = stmt->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return std::unexpected(CoreError::invalid("the range of a crosstab's figures gave no row"));
  auto magnitudes = read_crosstab_rows(*stmt, 0, static_cast<int>(ranges.size()) - 1);
  if (!magnitudes) return std::unexpected(magnitudes.error());
  constexpr double two_to_63 = 9223372036854775808.0;
  for (std::size_t k = 0; k < marked.size(); ++k) {
    const double most = std::max((*magnitudes)[2 * k], (*magnitudes)[2 * k + 1]);
    flags[marked[k]] = most * static_cast<double>(records) >= two_to_63;
  }
  return flags;
}

velk::Expected<RunReport, CoreError> crosstab_figures(const Connection& db, RunReport run,
                                                      const layout::Crosstab& cross, const TableDef& table,
                                                      std::string_view source, const Selection& selection,
                                                      CrosstabGrouping grouping) {
  auto shape = crosstab_shape(cross, table);
  if (!shape) return std::unexpected(shape.error());
  CellWork work;
  work.source = source;
  work.selection = &selection;
  work.totals = shape->totals;
  work.fields = shape->fields;
  work.down = shape->down;
  work.across = shape->across;
  FinestRead finest(*shape, grouping, source);
  auto keys = read_keys(db, work, *shape, finest);
  if (!keys) return std::unexpected(keys.error());
  auto shown = shown_keys(*keys, *shape);
  if (!shown) return std::unexpected(shown.error());
  const AverageColumns columns = average_columns(*keys, *shape);
  auto cells = read_cells(db, work, *shape, *shown, columns, finest, keys->records, table);
  if (!cells) return std::unexpected(cells.error());
  const CrosstabAverages book{shape->totals,     shape->fields, &shape->exact,  &cells->map,     cells->grand,
                              &cells->positions, columns.texts, &columns.blank, columns.averaged};
  std::vector<CrosstabLine> lines = level_lines(*shape, *shown, *cells, book);

  run.columns = {cross.down, cross.across, cross.cell.field};
  run.column_fields = {levels_field(shape->down), levels_field(shape->across), shape->fields.front()};
  run.groups.clear();
  run.totals.clear();
  run.total_rows = run.listed_rows = static_cast<std::uint64_t>(keys->records);
  run.crosstab = crosstab_answer(*shape, *keys, *shown, *cells, std::move(lines), columns, book);
  run.chart.reset();
  return run;
}

}  // namespace velk::core::report
