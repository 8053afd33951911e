// The SQL pieces of a report run and the reading of its figures.
#include "core/report/sql/report_sql.hpp"

#include <cmath>

#include <fmt/format.h>
#include <sqlite3.h>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/row_readers.hpp"
#include "core/report/sql/crosstab_sql.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/fields/text_kind.hpp"
#include "core/value/convert/value_error.hpp"

namespace velk::core::report {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Placeholders ?N outside quoted stretches get N + by; a bare "?" and a run of digits too long
// to be a number stay as they are.
std::string renumbered(std::string_view sql, std::size_t by) {
  std::string out;
  out.reserve(sql.size() + 8);
  char quote = 0;
  for (std::size_t i = 0; i < sql.size(); ++i) {
    const char c = sql[i];
    if (quote != 0) {
      out += c;
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      continue;
    }
    out += c;
    if (c != '?') continue;
    std::size_t end = i + 1;
    while (end < sql.size() && is_digit(sql[end])) ++end;
    const std::string_view digits = sql.substr(i + 1, end - i - 1);
    if (digits.empty()) continue;
    if (digits.size() > 18) {
      out += digits;
    } else {
      out += std::to_string(std::stoull(std::string(digits)) + by);
    }
    i = end - 1;
  }
  return out;
}

std::string narrowed(const Selection& selection, const std::optional<Selection>& extra) {
  std::string sql = where_clause(selection);
  if (extra && extra->condition) sql += (selection.condition ? " AND " : " WHERE ") + *extra->condition;
  return sql;
}

std::vector<SqlValue> all_params(const Selection& selection, const std::optional<Selection>& extra) {
  std::vector<SqlValue> out = selection.params;
  if (extra) out.insert(out.end(), extra->params.begin(), extra->params.end());
  return out;
}

}  // namespace

Selection merge_selections(Selection first, const Selection& second) {
  if (second.condition) {
    const std::string moved = renumbered(*second.condition, first.params.size());
    first.condition = first.condition ? "(" + *first.condition + ") AND (" + moved + ")" : moved;
  }
  first.params.insert(first.params.end(), second.params.begin(), second.params.end());
  return first;
}

std::string where_clause(const Selection& selection) {
  return selection.condition ? " WHERE " + *selection.condition : std::string();
}

std::string order_term(std::string_view source, const TableDef& table, std::string_view field, bool descending) {
  const std::string_view direction = descending ? " DESC" : " ASC";
  const FieldDef* f = field_by_ident(table, field);
  if (f == nullptr) return quote_ident(field) + std::string(direction);
  const std::string column = fmt::format("{}.{}", source, quote_ident(field));
  if (is_text(f->field_type)) return fmt::format("velk_key({}){}", column, direction);
  return column + std::string(direction);
}

velk::Expected<Selection, CoreError> group_condition(const FieldDef& field, const Value& key, std::size_t taken) {
  if (key.is_null()) return Selection{{}, quote_ident(field.ident) + " IS NULL"};
  auto stored = convert_value(key, field.field_type, field.display_name);
  if (!stored) return std::unexpected(value_error_to_core(stored.error()));
  return Selection{{std::move(*stored)}, fmt::format("{} = ?{}", quote_ident(field.ident), taken + 1)};
}

velk::Expected<std::int64_t, CoreError> query_count(const Connection& db, std::string_view sql,
                                                    const std::vector<SqlValue>& params) {
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, params);
  auto row = stmt->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return std::unexpected(CoreError(SqliteError{SQLITE_DONE, "a count gave no row"}));
  return stmt->column_int64(0);
}

velk::Expected<std::int64_t, CoreError> count_rows(const Connection& db, std::string_view source,
                                                   const Selection& selection, const std::optional<Selection>& extra) {
  return query_count(db, fmt::format("SELECT count(*) FROM {}{}", source, narrowed(selection, extra)),
                     all_params(selection, extra));
}

velk::Expected<std::vector<Figure>, CoreError> total_figures(const Connection& db, std::string_view source,
                                                             const TableDef& table, std::span<const Total> totals,
                                                             const Selection& selection,
                                                             const std::optional<Selection>& extra) {
  std::vector<Figure> out;
  const std::vector<SqlValue> params = all_params(selection, extra);
  const std::string where = narrowed(selection, extra);
  for (const Total& total : totals) {
    const FieldDef* field = field_by_ident(table, total.field);
    if (field == nullptr) return std::unexpected(CoreError::invalid("no field '" + total.field + "' to total"));
    const std::string sql = fmt::format(
        "SELECT {} FROM {}{}", summary_sql(total.summary, quote_ident(field->ident), field->field_type), source, where);
    auto stmt = db.prepare(sql);
    if (!stmt) return std::unexpected(CoreError(stmt.error()));
    bind_values(*stmt, params);
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) return std::unexpected(CoreError(SqliteError{SQLITE_DONE, "a total gave no row"}));
    auto stored = read_stored_value(*stmt, 0);
    if (!stored) return std::unexpected(CoreError(stored.error()));
    out.push_back({total.field, total.summary, read_figure(total.summary, field->field_type, *stored)});
  }
  return out;
}

Value read_figure(Summary summary, const FieldType& type, const SqlValue& column) {
  if (summary == Summary::count) {
    if (const auto* n = std::get_if<std::int64_t>(&column)) return Value::integer(*n);
    return Value::integer(0);
  }
  if (summary == Summary::average) {
    double avg = 0;
    if (const auto* d = std::get_if<double>(&column)) {
      avg = *d;
    } else if (const auto* n = std::get_if<std::int64_t>(&column)) {
      avg = static_cast<double>(*n);
    } else {
      return Value::null();
    }
    if (field_kind(type) == FieldKind::decimal) avg /= std::pow(10.0, decimal_scale(type));
    return Value::number(avg);
  }
  return value_from_column(type, column);
}

}  // namespace velk::core::report
