// The crosstab run. Where the cells sum up exactly, one grouped query of the finest keys gives the
// count, the keys down and across, and every cell and grand total summed up in memory; the size
// limits are tested once that pass has the keys, and the pass stops early once it has met more keys
// than any crosstab may show. Elsewhere SQLite works out the count and the keys on their own, the
// limits are tested before any grouped query, and the cells are one grouped query per pair of key
// depths and one for the grand totals.
#include "core/report/crosstab_run.hpp"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/row_readers.hpp"
#include "core/report/crosstab_average.hpp"
#include "core/report/crosstab_cells.hpp"
#include "core/report/crosstab_keys.hpp"
#include "core/report/crosstab_limits.hpp"
#include "core/report/crosstab_numbers.hpp"
#include "core/report/crosstab_rollup.hpp"
#include "core/report/crosstab_sql.hpp"
#include "core/report/heading_label.hpp"
#include "core/report/report_fields.hpp"
#include "core/value/convert.hpp"
#include "core/value/field_kind.hpp"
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
  auto down = crosstab_level_fields(cross.down, cross.down_inner, table.fields);
  if (!down) return std::unexpected(down.error());
  auto across = crosstab_level_fields(cross.across, cross.across_inner, table.fields);
  if (!across) return std::unexpected(across.error());
  const std::vector<Total> totals = crosstab_totals(cross.cell, cross.more);
  auto fields = figure_fields(totals, table.fields);
  if (!fields) return std::unexpected(fields.error());
  const TotalKind row_totals = cross.row_totals.value_or(TotalKind::total);
  const bool averages = row_totals == TotalKind::average || row_totals == TotalKind::both;
  const bool side_by_side = cross.side_by_side && !cross.more.empty();
  std::vector<bool> exact;
  for (std::size_t i = 0; i < totals.size(); ++i) exact.push_back(is_exact(totals[i], (*fields)[i], averages));

  CellWork work;
  work.source = source;
  work.selection = &selection;
  work.totals = totals;
  work.fields = *fields;
  work.down = *down;
  work.across = *across;
  const bool cut = cross.last_columns && across->size() == 1;

  // Where the cells sum up exactly, one grouped query of the finest keys gives the keys, the number
  // of records and every cell; elsewhere, or when that query fails or meets more keys than the
  // limits allow, the keys and the count are read on their own and the cells per pair of depths.
  const std::optional<RollupPlan> plan =
      grouping == CrosstabGrouping::summed_up ? rollup_plan(totals, *fields, source) : std::nullopt;
  const std::vector<std::size_t> down_planned = planned_depths(down->size(), cross.subtotals);
  const std::vector<std::size_t> across_planned =
      cut ? std::vector<std::size_t>{0, 1} : planned_depths(across->size(), cross.subtotals);
  RollupAsk ask;
  ask.down_depths = down_planned;
  ask.across_depths = across_planned;
  ask.across_levels = across->size();
  ask.exact = &exact;
  std::optional<CrosstabRollup> rollup;
  std::optional<FinestPass> pass;
  if (plan) {
    rollup.emplace(*plan, ask);
    KeyBounds bounds;
    if (down->size() > 1) bounds.down = most_crosstab_rows;
    if (totals.size() >= 2) {
      // Every row of a crosstab counts each total at least once, with the total row besides.
      const std::size_t by_figures = static_cast<std::size_t>(most_crosstab_figures) / totals.size();
      bounds.down = std::min(bounds.down.value_or(by_figures), by_figures);
    }
    pass.emplace(FinestPass{CrosstabKeySet(*down), CrosstabKeySet(*across)});
    if (read_finest_groups(db, work, *plan, *rollup, bounds, *pass) != PassEnd::read) pass.reset();
  }
  std::int64_t n = 0;
  std::optional<std::vector<CrosstabKey>> keys_down;
  std::optional<std::vector<CrosstabKey>> keys_across;
  if (pass) {
    n = pass->records;
    keys_down = pass->down.sorted();
    keys_across = pass->across.sorted();
  } else {
    auto count = count_rows(db, source, selection, std::nullopt);
    if (!count) return std::unexpected(count.error());
    n = *count;
    auto read_down = read_crosstab_keys(db, source, selection, *down);
    if (!read_down) return std::unexpected(read_down.error());
    auto read_across = read_crosstab_keys(db, source, selection, *across);
    if (!read_across) return std::unexpected(read_across.error());
    keys_down = std::move(*read_down);
    keys_across = std::move(*read_across);
  }
  const std::size_t all_across = keys_across->size();

  CrosstabSize size;
  size.keys_across = all_across;
  size.totals = totals.size();
  size.down_levels = down->size();
  size.across_levels = across->size();
  size.subtotals = cross.subtotals;
  size.side_by_side = side_by_side;
  size.row_total = row_totals != TotalKind::neither;
  size.averages = averages;
  std::vector<CrosstabKey> columns;
  if (cut) {
    size.last = *cross.last_columns;
    const std::size_t shown = std::min<std::size_t>(*cross.last_columns, all_across);
    columns.assign(keys_across->end() - static_cast<std::ptrdiff_t>(shown), keys_across->end());
  } else {
    columns = with_subtotal_keys(*keys_across, cross.subtotals);
  }
  size.columns = columns.size();
  if (auto ok = check_crosstab_columns(size); !ok) return std::unexpected(ok.error());
  const std::vector<CrosstabKey> rows = with_subtotal_keys(*keys_down, cross.subtotals);
  size.rows = rows.size();
  if (auto ok = check_crosstab_rows(size); !ok) return std::unexpected(ok.error());

  const std::vector<std::string> across_texts = texts_of(*keys_across);
  MatchedFlags blank;
  std::unordered_map<std::string, std::size_t> column_index;
  std::size_t averaged_columns = 0;
  for (std::size_t i = 0; i < all_across; ++i) {
    const auto& key = (*keys_across)[i];
    blank.push_back(std::any_of(key.begin(), key.end(), [](const Value& v) { return v.is_null(); }) ? 1 : 0);
    if (!blank.back()) ++averaged_columns;
    if (averages) column_index.emplace(across_texts[i], i);
  }

  work.down_depths = key_depths(rows);
  work.across_depths = key_depths(columns);
  work.column_index = averages ? &column_index : nullptr;
  std::optional<CrosstabCells> rolled;
  if (pass && pass->summed && work.down_depths == down_planned && work.across_depths == across_planned) {
    ask.records = n;
    ask.column_index = work.column_index;
    rolled = rollup->finish();
  }
  auto cells =
      rolled ? velk::Expected<CrosstabCells, CoreError>(std::move(*rolled)) : crosstab_cells(db, work, exact, n);
  if (!cells) return std::unexpected(cells.error());
  std::vector<Value> grand = std::move(cells->grand);
  if (grand.empty()) {
    auto grand_figures = total_figures(db, source, table, totals, selection, std::nullopt);
    if (!grand_figures) return std::unexpected(grand_figures.error());
    for (Figure& f : *grand_figures) grand.push_back(std::move(f.value));
  }

  const CrosstabAverages book{totals,       *fields, &exact,          &cells->map, grand, &cells->positions,
                              across_texts, &blank,  averaged_columns};
  const auto line_averages = [&](std::string_view line) {
    std::vector<Value> out;
    if (!averages) return out;
    for (std::size_t k = 0; k < totals.size(); ++k) out.push_back(crosstab_line_average(book, line, k));
    return out;
  };

  const std::vector<std::string> row_texts = texts_of(rows);
  const std::vector<std::string> column_texts = texts_of(columns);
  std::vector<std::size_t> every_row(rows.size());
  std::iota(every_row.begin(), every_row.end(), std::size_t{0});
  std::vector<std::size_t> every_column(columns.size());
  std::iota(every_column.begin(), every_column.end(), std::size_t{0});
  std::vector<CrosstabLine> lines;
  lines.reserve(rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) {
    CrosstabLine line;
    line.keys = rows[r];
    line.cells = line_cells(every_column, r, row_texts, column_texts, cells->map, 0);
    line.total = line_cell(row_texts, r, all_key, cells->map, 0);
    line.averages = line_averages(row_texts[r]);
    lines.push_back(std::move(line));
  }
  const std::vector<Value> column_totals = cells_for_first_key(cells->map, all_key, column_texts, every_column, 0);

  const std::vector<std::size_t> full_rows =
      positions_with_part_count(0, rows.size(), std::span<const CrosstabKey>(rows), down->size());
  const std::vector<std::size_t> full_columns =
      positions_with_part_count_2(0, columns.size(), std::span<const CrosstabKey>(columns), across->size());

  CrosstabRun out;
  out.across = key_labels(full_columns, columns);
  for (auto heading = detail_line_heading(lines, down->size(), full_columns); heading;
       heading = detail_line_heading(lines, down->size(), full_columns, heading->first + 1)) {
    out.down.push_back(std::move(heading->second));
  }
  out.column_totals = values_at(full_columns, column_totals);
  out.grand_total = grand.empty() ? Value::null() : grand.front();
  FigureSources sources{*fields, totals, full_rows, full_columns, row_texts, column_texts, &cells->map, all_key, grand};
  out.more = build_figure_records(1, totals.size(), sources);
  if (down->size() > 1 || across->size() > 1) {
    CrosstabLevels levels;
    levels.down_fields = *down;
    levels.across_fields = *across;
    levels.across = columns;
    levels.column_totals = column_totals;
    sources.lines = every_row;
    sources.columns = every_column;
    levels.more = build_figure_records(1, totals.size(), sources);
    levels.down = std::move(lines);
    out.levels = std::move(levels);
  }
  out.all_columns = cut || averages ? all_across : 0;
  out.averages = line_averages(all_key);
  if (averages) {
    out.average_columns = averaged_columns;
    out.average_blank_left_out = std::find(blank.begin(), blank.end(), 1) != blank.end();
  }

  run.columns = {cross.down, cross.across, cross.cell.field};
  run.column_fields = {levels_field(*down), levels_field(*across), fields->front()};
  run.groups.clear();
  run.totals.clear();
  run.total_rows = run.listed_rows = static_cast<std::uint64_t>(n);
  run.crosstab = std::move(out);
  run.chart.reset();
  return run;
}

}  // namespace velk::core::report
