// The report runner for listing layouts: selection, questions, joins, listing, groups, totals.
#include "core/report/runs/report_run.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include <fmt/format.h>

#include "core/db/sqlite/bind_values.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/sqlite/row_readers.hpp"
#include "core/find/find_sql.hpp"
#include "core/find/kept_find.hpp"
#include "core/find/saved_finds.hpp"
#include "core/relate/stored_relationships.hpp"
#include "core/report/runs/chart_run.hpp"
#include "core/report/crosstab/crosstab_run.hpp"
#include "core/report/sql/crosstab_sql.hpp"
#include "core/report/report_fields.hpp"
#include "core/report/runs/check_report.hpp"
#include "core/report/sql/report_sql.hpp"
#include "core/report/sum_overflow.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/visible_fields.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/fields/text_kind.hpp"

namespace velk::core::report {
namespace {

template <class T>
using Result = velk::Expected<T, CoreError>;

std::string joined(const std::vector<std::string>& parts, std::string_view glue) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += glue;
    out += parts[i];
  }
  return out;
}

// Whole points from 6 to 24, none on a certificate, whose wording wears named styles.
void settle_text_size(Report& report) {
  if (!report.text_pt) return;
  const double t = report.text_pt->value;
  if (std::holds_alternative<layout::Certificate>(report.layout) || !std::isfinite(t)) {
    report.text_pt.reset();
    return;
  }
  report.text_pt->value = std::clamp(std::round(t), smallest_text_pt, largest_text_pt);
}

Result<Selection> saved_selection(const Connection& db, const Report& report, const TableDef& table,
                                  const std::string& name) {
  auto finds = read_saved_finds(db, report.table);
  if (!finds) return std::unexpected(finds.error());
  for (const SavedFind& f : *finds) {
    if (f.name != name) continue;
    if (uses_variables(f.find)) {
      return std::unexpected(refusal(
          fmt::format("The report '{}' covers the saved find '{}', which compares a field with a variable. The "
                      "computer that holds the file works a report out, and it can't know your variable. Run the find "
                      "in Browse first, and choose \"The records found in Browse\" for the report.",
                      report.name, f.name),
          said("variable.reportFind", {{"find", f.name}, {"report", report.name}})));
    }
    if (auto ok = check_find_keepable(f.find); !ok) return std::unexpected(ok.error());
    return find_to_sql(f.find, table, {});
  }
  return std::unexpected(
      refusal(fmt::format("this report covers the saved find '{}', which is not in this database any more", name),
              said("design.reportFindGone", {{"name", name}})));
}

Result<Selection> base_selection(const Connection& db, const Report& report, const TableDef& table,
                                 const ReportSights& sights) {
  if (const auto* saved = std::get_if<records::Saved>(&report.records)) {
    return saved_selection(db, report, table, saved->name);
  }
  if (const auto* only = std::get_if<records::Only>(&report.records)) {
    return found_rows_sql(db, table, only->find, sights.through);
  }
  return Selection{};
}

Result<Test> answer_test(const Parameter& p, const Value& answer) {
  switch (p.test) {
    case Asks::is: return test::Is{answer};
    case Asks::at_least: return test::AtLeast{answer};
    case Asks::at_most: return test::AtMost{answer};
    case Asks::more_than: return test::MoreThan{answer};
    case Asks::less_than: return test::LessThan{answer};
    case Asks::contains:
      if (answer.kind() != ValueKind::text) {
        return std::unexpected(refusal(fmt::format("the answer to '{}' should be words", p.ask),
                                       said("design.answerNotWords", {{"ask", p.ask}})));
      }
      return test::Contains{answer.as_text()};
  }
  return test::Is{answer};
}

// Each answered question narrows the records; an unanswered one is left out.
Result<Selection> with_answers(Selection base, const Report& report, const std::vector<Value>& answers,
                               const TableDef& table, std::vector<Value>& given) {
  FindRequest request;
  for (std::size_t i = 0; i < report.parameters.size(); ++i) {
    const Value answer = i < answers.size() ? answers[i] : Value::null();
    given.push_back(answer);
    if (answer.is_null()) continue;
    auto t = answer_test(report.parameters[i], answer);
    if (!t) return std::unexpected(t.error());
    request.criteria.push_back(
        Criterion{report.parameters[i].field, std::nullopt, std::nullopt, std::nullopt, std::move(*t)});
  }
  if (request.criteria.empty()) return base;
  const Find find{{std::move(request)}};
  if (auto ok = check_find_keepable(find); !ok) return std::unexpected(ok.error());
  auto asked = find_to_sql(find, table, {});
  if (!asked) return std::unexpected(asked.error());
  return merge_selections(std::move(base), *asked);
}

struct Join {
  std::string via;
  std::string alias;
  std::string sql;
};

struct Columns {
  std::vector<std::string> sql;
  std::vector<FieldDef> fields;
  std::vector<Join> joins;
};

const Join* join_named(const std::vector<Join>& joins, std::string_view via) {
  for (const Join& j : joins) {
    if (j.via == via) return &j;
  }
  return nullptr;
}

// A column through a relationship: its far field, and the join it adds the first time.
Result<FieldDef> related_column(const Connection& db, const ReportColumn& column, const TableDef& table,
                                std::string_view source, const ReportSights& sights, std::vector<Join>& joins) {
  auto relationship = find_relationship(db, *column.via);
  if (!relationship) return std::unexpected(relationship.error());
  const bool from_here = relationship->from.table == table.ident;
  if (!from_here && relationship->to.table != table.ident) {
    return std::unexpected(refusal(fmt::format("'{}' does not join anything to '{}'", *column.via, table.display_name),
                                   said("join.notFrom", {{"name", *column.via}, {"table", table.display_name}})));
  }
  const Side& near = from_here ? relationship->from : relationship->to;
  const Side& far = from_here ? relationship->to : relationship->from;
  auto far_full = load_table_def(db, far.table);
  if (!far_full) return std::unexpected(far_full.error());
  const auto seen = sights.via.find(*column.via);
  const Sight far_sight = seen == sights.via.end() ? Sight{} : seen->second;
  const TableDef far_def = remove_hidden_fields(std::move(*far_full), far_sight);
  const FieldDef* field = field_by_ident(far_def, column.field);
  if (field == nullptr) return std::unexpected(no_such_field(column.field, far_def.display_name));
  if (!fields_pick_one_record(far_def, far.fields)) {
    return std::unexpected(refusal(
        fmt::format("'{}' can bring back more than one record per row, so '{}' cannot be a column. Put those on a form "
                    "instead.",
                    *column.via, field->display_name),
        said("design.columnSeveral", {{"field", field->display_name}, {"name", *column.via}})));
  }
  if (join_named(joins, *column.via) != nullptr) return *field;
  auto far_source = read_source_name(db, far.table);
  if (!far_source) return std::unexpected(far_source.error());
  // Records the caller may not see on the far side come back as empty columns.
  const std::string from = far_sight.row_filter
                               ? fmt::format("(SELECT * FROM {} WHERE ({}))", *far_source, *far_sight.row_filter)
                               : *far_source;
  const std::string alias = "j" + std::to_string(joins.size());
  const std::string quoted_alias = quote_ident(alias);
  const std::vector<std::string> pairs =
      equal_pairs(qualified_columns(far.fields, quoted_alias), qualified_columns(near.fields, source));
  joins.push_back(
      {*column.via, alias, fmt::format(" LEFT JOIN {} AS {} ON {}", from, quoted_alias, joined(pairs, " AND "))});
  return *field;
}

Result<Columns> list_columns(const Connection& db, const Report& report, const TableDef& table, std::string_view source,
                             const ReportSights& sights) {
  Columns out;
  if (const auto* list = std::get_if<layout::List>(&report.layout)) {
    RelatedFields related;
    for (const ReportColumn& column : list->columns) {
      if (!column.via) continue;
      auto field = related_column(db, column, table, source, sights, out.joins);
      if (!field) return std::unexpected(field.error());
      related.insert_or_assign(related_field_key(*column.via, column.field), std::move(*field));
    }
    auto fields = report_column_fields(list->columns, table.fields, related);
    if (!fields) return std::unexpected(fields.error());
    out.fields = std::move(*fields);
    std::map<std::string, std::string, std::less<>> aliases;
    for (const Join& j : out.joins) aliases.emplace(j.via, j.alias);
    out.sql = report_column_sql(list->columns, source, aliases);
    return out;
  }
  for (const FieldDef& f : table.fields) {
    out.fields.push_back(f);
    out.sql.push_back(column_of(source, f));
  }
  return out;
}

// Same kind and same value: texts byte for byte, so "Smith" and "smith" make two groups.
bool same_key(const Value& a, const Value& b) { return a == b; }

struct Listing {
  const Report& report;
  const TableDef& table;
  const std::string& source;
  const Selection& selection;
  const Columns& columns;
  const FieldDef* group;
  bool ids;
  std::uint64_t records;  // in the selection, of which at most most_listed_rows are listed
};

Result<std::vector<Group>> read_groups(const Connection& db, const Listing& l, std::uint64_t& listed,
                                       std::vector<SqlValue>& stored_keys) {
  std::vector<std::string> select = l.columns.sql;
  if (l.group != nullptr) select.push_back(fmt::format("{}.{}", l.source, quote_ident(l.group->ident)));
  if (l.ids) select.push_back(fmt::format("{}.{}", l.source, quote_ident("_id")));
  std::vector<std::string> order;
  if (l.group != nullptr) {
    order.push_back(order_term(l.source, l.table, l.group->ident, false));
    if (is_text(l.group->field_type)) order.push_back(fmt::format("{}.{} ASC", l.source, quote_ident(l.group->ident)));
  }
  for (const SortBy& s : l.report.sort) order.push_back(order_term(l.source, l.table, s.field, s.descending));
  order.push_back(fmt::format("{}.{} ASC", l.source, quote_ident("_id")));
  std::string joins;
  for (const Join& j : l.columns.joins) joins += j.sql;
  // A find, a question or a row filter names the table's fields bare, and a joined table with a field
  // of the same name would make them ambiguous: the records are narrowed before anything joins.
  const std::string where = where_clause(l.selection);
  const std::string from = joins.empty() || where.empty()
                               ? l.source + where
                               : fmt::format("(SELECT * FROM {}{}) AS {}", l.source, where, l.source);
  const std::string sql = fmt::format("SELECT {} FROM {}{} ORDER BY {} LIMIT ?{}", joined(select, ", "), from, joins,
                                      joined(order, ", "), l.selection.params.size() + 1);
  auto stmt = db.prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<SqlValue> params = l.selection.params;
  params.emplace_back(most_listed_rows);
  bind_values(*stmt, params);
  std::vector<Group> groups;
  const int width = static_cast<int>(l.columns.sql.size());
  // Ungrouped, every row lands in the one group: its rows are reserved at once.
  const std::size_t expected = static_cast<std::size_t>(std::min<std::uint64_t>(l.records, most_listed_rows));
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    ++listed;
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(width));
    for (int i = 0; i < width; ++i) {
      auto stored = read_stored_value(*stmt, i);
      if (!stored) return std::unexpected(CoreError(stored.error()));
      values.push_back(value_from_column(l.columns.fields[static_cast<std::size_t>(i)].field_type, std::move(*stored)));
    }
    Value key = Value::null();
    SqlValue stored_key;
    int next = width;
    if (l.group != nullptr) {
      auto stored = read_stored_value(*stmt, next++);
      if (!stored) return std::unexpected(CoreError(stored.error()));
      key = value_from_column(l.group->field_type, *stored);
      stored_key = std::move(*stored);
    }
    if (groups.empty() || !same_key(groups.back().key, key)) {
      groups.push_back(Group{std::move(key), {}, 0, {}, {}});
      stored_keys.push_back(std::move(stored_key));
      if (l.group == nullptr) {
        groups.back().rows.reserve(expected);
        if (l.ids) groups.back().ids.reserve(expected);
      }
    }
    groups.back().rows.push_back(std::move(values));
    if (l.ids) groups.back().ids.push_back(stmt->column_int64(next));
  }
  return groups;
}

struct GroupFigures {
  SqlValue key;
  std::uint64_t count = 0;
  std::vector<Figure> totals;
};

// Every group's count and totals in one grouped query over the whole selection, rather than a
// query per group and figure: the same figures, read in one pass over the records.
Result<std::vector<GroupFigures>> figures_by_group(const Connection& db, std::string_view source, const TableDef& table,
                                                   const FieldDef& group, const std::vector<Total>& totals,
                                                   const Selection& selection) {
  std::vector<std::string> select{quote_ident(group.ident), "count(*)"};
  std::vector<const FieldDef*> fields;
  for (const Total& t : totals) {
    const FieldDef* f = field_by_ident(table, t.field);
    if (f == nullptr) return std::unexpected(CoreError::invalid("no field '" + t.field + "' to total"));
    fields.push_back(f);
    select.push_back(summary_sql(t.summary, quote_ident(f->ident), f->field_type));
  }
  auto stmt =
      db.prepare(fmt::format("SELECT {} FROM {}{} GROUP BY 1", joined(select, ", "), source, where_clause(selection)));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  bind_values(*stmt, selection.params);
  std::vector<GroupFigures> out;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    GroupFigures g;
    auto key = read_stored_value(*stmt, 0);
    if (!key) return std::unexpected(CoreError(key.error()));
    g.key = std::move(*key);
    g.count = static_cast<std::uint64_t>(stmt->column_int64(1));
    for (std::size_t i = 0; i < totals.size(); ++i) {
      auto figure = read_stored_value(*stmt, static_cast<int>(i + 2));
      if (!figure) return std::unexpected(CoreError(figure.error()));
      g.totals.push_back(
          {totals[i].field, totals[i].summary, read_figure(totals[i].summary, fields[i]->field_type, *figure)});
    }
    out.push_back(std::move(g));
  }
  return out;
}

// A stored key as text that tells its kind apart: two keys have the same text when they are equal.
std::string stored_key_text(const SqlValue& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return "i" + std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return fmt::format("r{}", *d);
  if (const auto* t = std::get_if<std::string>(&v)) return "t" + *t;
  if (const auto* b = std::get_if<SqlBlob>(&v)) return "b" + std::string(b->bytes.begin(), b->bytes.end());
  return "n";
}

std::vector<Total> layout_totals(const Report& report) {
  if (const auto* list = std::get_if<layout::List>(&report.layout)) return list->totals;
  return {};
}

velk::Expected<RunReport, CoreError> run_report_sql(const Connection& db, const Report& given,
                                                    const std::vector<Value>& answers, const ReportSights& sights) {
  auto full = load_table_def(db, given.table);
  if (!full) return std::unexpected(full.error());
  if (auto ok = check_report_sight(given, *full, sights.sight.hidden, false); !ok) return std::unexpected(ok.error());
  // Hidden fields do not exist for the run, so they cannot be listed, sorted, grouped,
  // totalled or asked about.
  const TableDef table = remove_hidden_fields(std::move(*full), sights.sight);
  Report checked = given;
  if (auto ok = check_report(checked, table); !ok) return std::unexpected(ok.error());
  RunReport run;
  run.report = given;
  settle_text_size(run.report);
  auto source = read_source_name(db, given.table);
  if (!source) return std::unexpected(source.error());
  auto base = base_selection(db, checked, table, sights);
  if (!base) return std::unexpected(base.error());
  auto asked = with_answers(std::move(*base), checked, answers, table, run.answers);
  if (!asked) return std::unexpected(asked.error());
  // The caller's row filter joins last, after every renumbering, so its text is never rewritten.
  const Selection selection = and_where(std::move(*asked), sights.sight.row_filter);

  if (const auto* chart = std::get_if<layout::Chart>(&checked.layout)) {
    return run_chart(db, std::move(run), *chart, table, *source, selection);
  }
  if (const auto* cross = std::get_if<layout::Crosstab>(&checked.layout)) {
    return crosstab_figures(db, std::move(run), *cross, table, *source, selection);
  }
  auto columns = list_columns(db, checked, table, *source, sights);
  if (!columns) return std::unexpected(columns.error());
  for (const FieldDef& f : columns->fields) run.columns.push_back(f.ident);
  run.column_fields = columns->fields;
  const auto* list = std::get_if<layout::List>(&checked.layout);
  const FieldDef* group = list != nullptr && list->group_by ? field_by_ident(table, *list->group_by) : nullptr;
  const bool ids = std::holds_alternative<layout::Certificate>(checked.layout);
  const std::vector<Total> totals = layout_totals(checked);

  auto total = count_rows(db, *source, selection, std::nullopt);
  if (!total) return std::unexpected(total.error());
  run.total_rows = static_cast<std::uint64_t>(*total);
  const Listing listing{checked, table, *source, selection, *columns, group, ids, run.total_rows};
  std::vector<SqlValue> stored_keys;
  auto groups = read_groups(db, listing, run.listed_rows, stored_keys);
  if (!groups) return std::unexpected(groups.error());
  run.groups = std::move(*groups);
  std::vector<GroupFigures> by_group;
  std::unordered_map<std::string, std::size_t> group_at;  // by stored key text
  if (group != nullptr && !run.groups.empty()) {
    auto figures = figures_by_group(db, *source, table, *group, totals, selection);
    if (!figures) return std::unexpected(figures.error());
    by_group = std::move(*figures);
    group_at.reserve(by_group.size());
    for (std::size_t i = 0; i < by_group.size(); ++i) group_at.emplace(stored_key_text(by_group[i].key), i);
  }
  for (std::size_t i = 0; i < run.groups.size(); ++i) {
    Group& g = run.groups[i];
    if (group == nullptr) {
      g.count = run.total_rows;
      auto figures = total_figures(db, *source, table, totals, selection, std::nullopt);
      if (!figures) return std::unexpected(figures.error());
      g.totals = std::move(*figures);
      continue;
    }
    if (const auto at = group_at.find(stored_key_text(stored_keys[i]));
        at != group_at.end() && by_group[at->second].key == stored_keys[i]) {
      g.count = by_group[at->second].count;
      g.totals = by_group[at->second].totals;
      continue;
    }
    // A key the grouped query spelled otherwise: counted on its own, as one group's condition.
    auto condition = group_condition(*group, g.key, selection.params.size());
    if (!condition) return std::unexpected(condition.error());
    const std::optional<Selection> extra = std::move(*condition);
    auto count = count_rows(db, *source, selection, extra);
    if (!count) return std::unexpected(count.error());
    g.count = static_cast<std::uint64_t>(*count);
    auto figures = total_figures(db, *source, table, totals, selection, extra);
    if (!figures) return std::unexpected(figures.error());
    g.totals = std::move(*figures);
  }
  auto figures = total_figures(db, *source, table, totals, selection, std::nullopt);
  if (!figures) return std::unexpected(figures.error());
  run.totals = std::move(*figures);
  return run;
}

}  // namespace

velk::Expected<RunReport, CoreError> build_report_sql(const Connection& db, const Report& given,
                                                      const std::vector<Value>& answers, const ReportSights& sights) {
  auto run = run_report_sql(db, given, answers, sights);
  if (!run) return std::unexpected(worded_sum_overflow(std::move(run.error())));
  return run;
}

}  // namespace velk::core::report
