// List builders for SQL text shared by several kinds of statement.
#include "core/schema/sql/sql_lists.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/db/sqlite/quote.hpp"
#include "core/schema/sql/column_sql.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/convert/value_error.hpp"

namespace velk::core::schema {

std::vector<std::string> qualified_pairs(std::span<const std::string> left, std::span<const std::string> right,
                                         std::string_view left_alias, std::string_view right_alias) {
  const std::size_t n = std::min(left.size(), right.size());
  std::vector<std::string> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    out.push_back(qualified_column(left_alias, left[i]) + " = " + qualified_column(right_alias, right[i]));
  }
  return out;
}

std::vector<std::string> aliased_columns(std::span<const std::string> columns, std::uint64_t first) {
  std::vector<std::string> out;
  out.reserve(columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) {
    out.push_back(fmt::format("{} AS k{}", quote_ident(columns[i]), first + i));
  }
  return out;
}

std::vector<std::string> numbered_assignments(std::span<const FieldDef> fields, std::uint64_t first) {
  std::vector<std::string> out;
  out.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out.push_back(fmt::format("{} = ?{}", quote_ident(fields[i].ident), first + 1 + i));
  }
  return out;
}

std::vector<std::string> position_texts(std::int64_t first, std::int64_t last) {
  std::vector<std::string> out;
  for (std::int64_t n = first; n <= last; ++n) {
    out.push_back(std::to_string(n));
    if (n == last) break;  // so that a last of the largest number cannot step past it
  }
  return out;
}

std::vector<std::string> rebuild_select_list(std::span<const std::string> quoted_columns,
                                             const std::optional<std::string>& quoted_converted) {
  std::vector<std::string> out;
  out.reserve(quoted_columns.size());
  for (const std::string& column : quoted_columns) {
    out.push_back(quoted_converted && column == *quoted_converted ? std::string("converted.\"v\"") : "old." + column);
  }
  return out;
}

std::vector<std::string> not_blank_conditions(std::span<const std::string> columns) {
  std::vector<std::string> out;
  out.reserve(columns.size());
  for (const std::string& c : columns) {
    out.push_back(fmt::format("{0} IS NOT NULL AND trim(CAST({0} AS TEXT)) <> ''", quote_ident(c)));
  }
  return out;
}

std::vector<std::string> view_columns(std::span<const FieldDef> fields, std::string_view table) {
  std::vector<std::string> out;
  out.reserve(fields.size());
  for (const FieldDef& f : fields) out.push_back(qualified_column(table, f.ident));
  return out;
}

std::vector<std::string> view_system_columns(std::span<const std::string_view> names, std::string_view table) {
  const std::string t = quote_ident(table);
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::string_view name : names) out.push_back(fmt::format("{}.\"{}\"", t, name));
  return out;
}

std::vector<std::string> related_select_list(std::span<const std::string_view> leading,
                                             std::span<const FieldDef> fields,
                                             std::span<const std::string_view> system_names) {
  std::vector<std::string> out;
  out.reserve(leading.size() + fields.size() + system_names.size());
  for (const std::string_view text : leading.first(std::min<std::size_t>(leading.size(), 2))) out.emplace_back(text);
  for (const FieldDef& f : fields) out.push_back(quote_ident(f.ident));
  for (const std::string_view name : system_names) out.push_back(fmt::format("\"{}\"", name));
  return out;
}

velk::Expected<std::vector<std::string>, CoreError> rule_literals(std::span<const Value> values, const FieldType& type,
                                                                  std::string_view field_name) {
  std::vector<std::string> out;
  out.reserve(values.size());
  for (const Value& v : values) {
    auto stored = convert_value(v, type, field_name);
    if (!stored) return std::unexpected(value_error_to_core(stored.error()));
    auto literal = sql_literal(*stored);
    if (!literal) return std::unexpected(CoreError::invalid(std::string(nul_text_refusal)));
    out.push_back(std::move(*literal));
  }
  return out;
}

}  // namespace velk::core::schema
