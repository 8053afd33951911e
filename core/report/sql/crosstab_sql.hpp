// SQL expressions of report and crosstab queries: keys that group blanks with nulls, summary
// figures, ranges, column references, join conditions and the crosstab's ORDER BY terms.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/report/report_enums.hpp"
#include "core/report/report_parts.hpp"
#include "core/schema/fields/field_def.hpp"

namespace velk::core::report {

// A field's column read through the alias `source`: source."ident".
std::string column_of(std::string_view source, const FieldDef& field);

// NULLIF(alias."ident", ''): a blank text groups with null.
std::string blank_as_null_sql(std::string_view alias, std::string_view ident);

// count, coalesce(sum, 0), avg, min and max; least and greatest of text compare by velk_text.
std::string summary_sql(Summary summary, std::string_view column, const FieldType& type);

// Per field at index i, position n = offset + i + 1: "n COLLATE velk_text ASC, n ASC" for text
// and memo, "n ASC, n ASC" otherwise, so values the collation holds equal still sort stably.
std::vector<std::string> order_by_positions(std::span<const FieldDef> fields, std::size_t offset);

// The key expression of every field of the first list and then of the second.
std::vector<std::string> crosstab_key_sql(std::span<const FieldDef> first, std::span<const FieldDef> second,
                                          std::string_view alias);

// The summary expression of each figure over alias."ident" of its field.
std::vector<std::string> crosstab_figure_sql(std::span<const Total> figures, std::span<const FieldDef> fields,
                                             std::string_view alias);

// max(alias."ident") then min(alias."ident") for each field position.
std::vector<std::string> range_sql(std::span<const std::size_t> positions, std::span<const FieldDef> fields,
                                   std::string_view alias);

// alias."name" for each name; the alias is a fixed alias of the query and goes in as it is.
std::vector<std::string> qualified_columns(std::span<const std::string> names, std::string_view alias);

// The expression of each report column: "alias"."field" through the relationship's alias, or
// main."field" for the report table's own field.
std::vector<std::string> report_column_sql(std::span<const ReportColumn> columns, std::string_view main_alias,
                                           const std::map<std::string, std::string, std::less<>>& via_aliases);

// "left = right" for each pair, stopping at the shorter list.
std::vector<std::string> equal_pairs(std::span<const std::string> left, std::span<const std::string> right);

}  // namespace velk::core::report
