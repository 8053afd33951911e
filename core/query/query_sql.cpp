// The grouped SELECT of a query: groups and totals by column position, so each expression is
// written once; every value of the find bound.
#include "core/query/query_sql.hpp"

#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/row_readers.hpp"
#include "core/query/query_check.hpp"
#include "core/report/sql/crosstab_sql.hpp"
#include "core/report/sql/report_sql.hpp"
#include "core/report/sum_overflow.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/sql/sql_lists.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/visible_fields.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/fields/text_kind.hpp"

namespace velk::core::query {
namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view glue) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += glue;
    out += parts[i];
  }
  return out;
}

struct Column {
  std::string sql;
  FieldType type;
  std::optional<Summary> summary;
};

}  // namespace

velk::Expected<QueryRun, CoreError> build_query_sql(const Connection& db, const Query& query, const Sight& sight,
                                                    const RelatedSights& through) {
  auto full = load_table_def(db, query.table);
  if (!full) return std::unexpected(full.error());
  const TableDef def = remove_hidden_fields(std::move(*full), sight);
  if (auto checked = check_query(query, def); !checked) return std::unexpected(checked.error());
  auto source = read_source_name(db, query.table);
  if (!source) return std::unexpected(source.error());

  FindSql where;
  if (query.find) {
    auto found = found_rows_sql(db, def, *query.find, through);
    if (!found) return std::unexpected(found.error());
    where = std::move(*found);
  }
  where = and_where(std::move(where), sight.row_filter);

  QueryRun run;
  std::vector<Column> columns;
  for (const std::string& g : query.group_by) {
    const FieldDef& f = **query_field(def, g);
    run.columns.push_back({f.display_name, f.field_type, std::nullopt, f.shown});
    columns.push_back({fmt::format("{}.{}", *source, quote_ident(f.ident)), f.field_type, std::nullopt});
  }
  for (const Total& t : query.summaries) {
    const FieldDef& f = **query_field(def, t.field);
    const FieldType type = t.summary == Summary::count     ? FieldType{field_type::Integer{}}
                           : t.summary == Summary::average ? FieldType{field_type::Number{}}
                                                           : f.field_type;
    run.columns.push_back(
        {t.label.value_or(f.display_name), type, t.summary, t.summary == Summary::count ? Shown{} : f.shown});
    columns.push_back({summary_sql(t.summary, fmt::format("{}.{}", *source, quote_ident(f.ident)), f.field_type),
                       f.field_type, t.summary});
  }

  std::vector<std::string> select;
  for (const Column& c : columns) select.push_back(c.sql);
  std::string group;
  if (!query.group_by.empty()) {
    const auto last = static_cast<std::int64_t>(query.group_by.size());
    group = "\n GROUP BY " + joined(position_texts(1, last), ", ");
  }
  std::vector<std::string> terms;
  for (const SortBy& key : query.sort) {
    std::optional<std::size_t> at;
    for (std::size_t i = 0; i < query.group_by.size() && !at; ++i) {
      if (query.group_by[i] == key.field) at = i;
    }
    for (std::size_t j = 0; j < query.summaries.size() && !at; ++j) {
      if (query.summaries[j].field == key.field) at = query.group_by.size() + j;
    }
    if (!at) continue;
    const std::string_view direction = key.descending ? "DESC" : "ASC";
    const bool collated = is_text(run.columns[*at].field_type);
    terms.push_back(fmt::format("{}{} {}", *at + 1, collated ? " COLLATE velk_text" : "", direction));
    if (collated) terms.push_back(fmt::format("{} {}", *at + 1, direction));
  }
  const std::string order = terms.empty() ? std::string() : "\n ORDER BY " + joined(terms, ", ");
  const std::string sql =
      fmt::format("SELECT {} FROM {}{}{}{} LIMIT {}", joined(select, ", "), *source,
                  where.condition ? " WHERE " + *where.condition : std::string(), group, order, query_row_limit + 1);
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, where.params);
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(report::worded_sum_overflow(CoreError(row.error())));
    if (!*row) break;
    if (run.rows.size() == query_row_limit) {
      run.truncated = true;
      break;
    }
    std::vector<Value> values;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      auto stored = read_stored_value(*stmt, static_cast<int>(i));
      if (!stored) return std::unexpected(CoreError(stored.error()));
      const Column& c = columns[i];
      values.push_back(c.summary ? read_figure(*c.summary, c.type, *stored) : value_from_column(c.type, *stored));
    }
    run.rows.push_back(std::move(values));
  }
  return run;
}

}  // namespace velk::core::query
