// List builders for SQL text: qualified columns, numbered parameters, join conditions, select
// lists of rebuilds and views, non-blank tests, rule literals and GROUP BY positions. Each maps a
// list to texts in the same order; callers join them and own the statements.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/value.hpp"

namespace velk::core::schema {

// "la"."l" = "ra"."r" for each pair, stopping at the shorter list.
std::vector<std::string> qualified_pairs(std::span<const std::string> left, std::span<const std::string> right,
                                         std::string_view left_alias, std::string_view right_alias);

// "column" AS k<n>, counting from `first`.
std::vector<std::string> aliased_columns(std::span<const std::string> columns, std::uint64_t first);

// "ident" = ?<n>, the first parameter numbered `first` + 1.
std::vector<std::string> numbered_assignments(std::span<const FieldDef> fields, std::uint64_t first);

// The numbers from `first` to `last`, both included; nothing when first is above last.
std::vector<std::string> position_texts(std::int64_t first, std::int64_t last);

// converted."v" for the converted column (compared byte for byte), old.<column> for the others;
// both sides are already quoted.
std::vector<std::string> rebuild_select_list(std::span<const std::string> quoted_columns,
                                             const std::optional<std::string>& quoted_converted);

// "c" IS NOT NULL AND trim(CAST("c" AS TEXT)) <> '' for each column.
std::vector<std::string> not_blank_conditions(std::span<const std::string> columns);

// "table"."ident" for each field.
std::vector<std::string> view_columns(std::span<const FieldDef> fields, std::string_view table);

// "table"."name" for each fixed system column name, which is put in unchanged.
std::vector<std::string> view_system_columns(std::span<const std::string_view> names, std::string_view table);

// The leading texts, then "ident" of each field, then "name" of each fixed system column.
std::vector<std::string> related_select_list(std::span<const std::string_view> leading,
                                             std::span<const FieldDef> fields,
                                             std::span<const std::string_view> system_names);

// Each value converted to the field's type and written as an SQL literal; the first value that
// does not fit refuses the whole list with its value error (its text and its message key).
velk::Expected<std::vector<std::string>, CoreError> rule_literals(std::span<const Value> values, const FieldType& type,
                                                                  std::string_view field_name);

}  // namespace velk::core::schema
