// A find as an SQL condition with bound values, the ORDER BY piece of a sort key and choice-list conditions.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/find/find.hpp"
#include "core/schema/rules/choice_list.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/fields/field_type.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::find {

// What a find needs of one relationship its criteria go through.
struct JoinPlan {
  std::vector<std::string> local_columns;     // the searched table's joining columns as SQL, in pair order
  std::vector<std::string> related_columns;   // the related table's joining columns, same order
  std::string related_source;                 // the quoted name the related records are read from
  TableDef related_table;                     // criteria through the relationship name its fields
  std::optional<std::string> related_filter;  // a further condition the related records must meet
};

// Keyed by relationship name, compared byte for byte.
using JoinPlans = std::map<std::string, JoinPlan>;

// The condition (none: every record) and the values bound to its ?1 .. ?n in order.
struct FindSql {
  std::vector<SqlValue> params;
  std::optional<std::string> condition;
  bool operator==(const FindSql&) const = default;
};

// Reads no database: the same find gives the same SQL and parameters every time.
velk::Expected<FindSql, CoreError> find_to_sql(const Find& find, const TableDef& table, const JoinPlans& joins);

velk::Expected<std::string, CoreError> criterion_to_sql(const Criterion& criterion, const TableDef& table,
                                                        std::vector<SqlValue>& params);

// velk_fold(E) for text and memo fields, E otherwise.
std::string fold_if_text(std::string_view expression, bool text);

// Converts the value for the field's type, appends it and gives its number.
velk::Expected<std::size_t, CoreError> push_param(const Value& value, const FieldType& type,
                                                  std::string_view display_name, std::vector<SqlValue>& params);

std::string empty_condition(std::string_view column, const FieldType& type);
std::string not_empty_condition(std::string_view column, const FieldType& type);

// A backslash before every %, _ and backslash.
std::string escape_like(std::string_view text);
// * becomes %, ? becomes _, everything else escaped as escape_like does.
std::string wildcards_to_like(std::string_view text);

std::string like_condition(std::string_view expression, bool text, std::vector<SqlValue>& params,
                           std::string_view pattern);

// The most records of an order a text sort reads under its collation; deeper, it sorts by key.
inline constexpr std::uint64_t collation_reach = 2000;

// Texts sort by collation up to 2,000 rows reached and by their sort key beyond, or when asked.
std::string order_by_piece(std::string_view column, const FieldType& type, bool descending, bool use_key,
                           std::uint64_t rows_reached);
inline std::string sort_term(std::string_view column, const FieldType& type, bool descending, bool use_key,
                             std::uint64_t rows_reached) {
  return order_by_piece(column, type, descending, use_key, rows_reached);
}
// The sort key's order of a column, record for record, read by comparing with the collation
// instead of making a key of every record: a value not stored as text (a number, a blob) is
// compared as the text velk_key makes its key of, so no type sorts apart as SQLite would sort it.
// Worth it where a reading compares far fewer times than it steps over records (a bounded sort).
std::string key_order_by_collation(std::string_view column, const FieldType& type, bool descending);

struct ScaledPair {
  std::string left;
  std::string right;
  bool operator==(const ScaledPair&) const = default;
};
// Two numeric expressions brought to one decimal scale; other types come back unchanged.
ScaledPair common_scale(std::string_view left, const FieldType& left_type, std::string_view right,
                        const FieldType& right_type);

std::vector<FindRequest> list_when_find(const std::optional<ListWhen>& when);
velk::Expected<FindSql, CoreError> list_when_to_sql(const std::optional<ListWhen>& when, const TableDef& table);

// A kept find (saved, in a report or a worksheet) may not go through a relationship.
velk::Expected<void, CoreError> check_find_keepable(const Find& find);

// Only each person's own screen knows a variable's value.
CoreError find_sent_error();

}  // namespace velk::core::find
