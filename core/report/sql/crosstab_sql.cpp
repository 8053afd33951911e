// SQL expressions of report and crosstab queries.
#include "core/report/sql/crosstab_sql.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "core/db/sqlite/quote.hpp"
#include "core/report/checked_at.hpp"
#include "core/value/fields/text_kind.hpp"

namespace velk::core::report {
namespace {

std::string column(std::string_view alias, std::string_view ident) {
  return fmt::format("{}.{}", alias, quote_ident(ident));
}

}  // namespace

std::string column_of(std::string_view source, const FieldDef& field) { return column(source, field.ident); }

std::string blank_as_null_sql(std::string_view alias, std::string_view ident) {
  return fmt::format("NULLIF({}, '')", column(alias, ident));
}

std::string summary_sql(Summary summary, std::string_view col, const FieldType& type) {
  const std::string_view collate = is_text(type) ? " COLLATE velk_text" : "";
  switch (summary) {
    case Summary::count: return fmt::format("count({})", col);
    case Summary::sum: return fmt::format("coalesce(sum({}), 0)", col);
    case Summary::average: return fmt::format("avg({})", col);
    case Summary::least: return fmt::format("min({}{})", col, collate);
    case Summary::greatest: return fmt::format("max({}{})", col, collate);
  }
  std::abort();
}

std::vector<std::string> order_by_positions(std::span<const FieldDef> fields, std::size_t offset) {
  std::vector<std::string> terms;
  terms.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t n = offset + i + 1;
    terms.push_back(is_text(fields[i].field_type) ? fmt::format("{0} COLLATE velk_text ASC, {0} ASC", n)
                                                  : fmt::format("{0} ASC, {0} ASC", n));
  }
  return terms;
}

std::vector<std::string> crosstab_key_sql(std::span<const FieldDef> first, std::span<const FieldDef> second,
                                          std::string_view alias) {
  std::vector<std::string> keys;
  keys.reserve(first.size() + second.size());
  for (const FieldDef& f : first) keys.push_back(blank_as_null_sql(alias, f.ident));
  for (const FieldDef& f : second) keys.push_back(blank_as_null_sql(alias, f.ident));
  return keys;
}

std::vector<std::string> crosstab_figure_sql(std::span<const Total> figures, std::span<const FieldDef> fields,
                                             std::string_view alias) {
  std::vector<std::string> out;
  out.reserve(figures.size());
  for (std::size_t i = 0; i < figures.size(); ++i) {
    const FieldDef& f = checked(fields, i);
    out.push_back(summary_sql(figures[i].summary, column(alias, f.ident), f.field_type));
  }
  return out;
}

std::vector<std::string> range_sql(std::span<const std::size_t> positions, std::span<const FieldDef> fields,
                                   std::string_view alias) {
  std::vector<std::string> out;
  out.reserve(positions.size() * 2);
  for (const std::size_t p : positions) {
    const std::string c = column(alias, checked(fields, p).ident);
    out.push_back(fmt::format("max({})", c));
    out.push_back(fmt::format("min({})", c));
  }
  return out;
}

std::vector<std::string> qualified_columns(std::span<const std::string> names, std::string_view alias) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::string& name : names) out.push_back(column(alias, name));
  return out;
}

std::vector<std::string> report_column_sql(std::span<const ReportColumn> columns, std::string_view main_alias,
                                           const std::map<std::string, std::string, std::less<>>& via_aliases) {
  std::vector<std::string> out;
  out.reserve(columns.size());
  for (const ReportColumn& c : columns) {
    if (c.via) {
      const auto alias = via_aliases.find(*c.via);
      if (alias == via_aliases.end()) std::abort();  // the runner gave every relationship an alias
      out.push_back(column(quote_ident(alias->second), c.field));
    } else {
      out.push_back(column(main_alias, c.field));
    }
  }
  return out;
}

std::vector<std::string> equal_pairs(std::span<const std::string> left, std::span<const std::string> right) {
  const std::size_t n = std::min(left.size(), right.size());
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) out.push_back(fmt::format("{} = {}", left[i], right[i]));
  return out;
}

}  // namespace velk::core::report
