// The chart run: three queries, the count, the grouped figures and the total.
#include "core/report/runs/chart_run.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/row_readers.hpp"
#include "core/report/sql/crosstab_sql.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::report {
namespace {

bool negative(const Value& v) {
  switch (v.kind()) {
    case ValueKind::integer: return v.as_integer() < 0;
    case ValueKind::number: return v.as_number() < 0;
    case ValueKind::decimal: return v.as_text().starts_with("-");
    default: return false;
  }
}

}  // namespace

velk::Expected<RunReport, CoreError> run_chart(const Connection& db, RunReport run, const layout::Chart& chart,
                                               const TableDef& table, std::string_view source,
                                               const Selection& selection) {
  const FieldDef* label = field_by_ident(table, chart.label);
  const FieldDef* cell = field_by_ident(table, chart.cell.field);
  if (label == nullptr || cell == nullptr)
    return std::unexpected(CoreError::invalid("a chart field is not in the table"));
  run.columns = {label->ident, cell->ident};
  run.column_fields = {*label, *cell};
  auto count = count_rows(db, source, selection, std::nullopt);
  if (!count) return std::unexpected(count.error());
  run.total_rows = run.listed_rows = static_cast<std::uint64_t>(*count);

  const std::string column = fmt::format("{}.{}", source, quote_ident(label->ident));
  const FieldKind kind = field_kind(label->field_type);
  const std::string_view collation = kind == FieldKind::text || kind == FieldKind::memo ? " COLLATE velk_text" : "";
  const std::string sql = fmt::format(
      "SELECT {}, {} FROM {}{} GROUP BY {} ORDER BY {}{} ASC, {} ASC",
      summary_sql(chart.cell.summary, fmt::format("{}.{}", source, quote_ident(cell->ident)), cell->field_type), column,
      source, where_clause(selection), column, column, collation, column);
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, selection.params);
  ChartRun figures;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    auto figure = read_stored_value(*stmt, 0);
    if (!figure) return std::unexpected(CoreError(figure.error()));
    auto key = read_stored_value(*stmt, 1);
    if (!key) return std::unexpected(CoreError(key.error()));
    figures.figures.push_back(read_figure(chart.cell.summary, cell->field_type, *figure));
    figures.labels.push_back(value_from_column(label->field_type, *key));
  }
  if (figures.labels.size() > most_chart_labels) {
    const std::string count = std::to_string(figures.labels.size());
    return std::unexpected(
        refusal(fmt::format("'{}' has {} different values, which is too many to chart \u2014 pick a "
                            "field with a handful of values, or narrow the records",
                            label->display_name, count),
                said("design.chartTooManyValues", {{"field", label->display_name}, {"count", count}})));
  }
  if (chart.kind == ChartKind::pie && std::any_of(figures.figures.begin(), figures.figures.end(), negative)) {
    return std::unexpected(refusal("a pie cannot show a negative amount \u2014 draw this chart as bars instead",
                                   said("design.pieNegative")));
  }
  const Total whole{cell->ident, chart.cell.summary, std::nullopt, std::nullopt};
  auto total = total_figures(db, source, table, std::span<const Total>(&whole, 1), selection, std::nullopt);
  if (!total) return std::unexpected(total.error());
  figures.total = total->front().value;
  run.chart = std::move(figures);
  return run;
}

}  // namespace velk::core::report
