// The SQL pieces of a report run: joined selections, sort terms, one group's condition, counts
// and the figures of totals, with every name quoted and every value bound by number.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/find/find_sql.hpp"
#include "core/report/report_answers.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::report {

// The records a report covers: a condition naming ?1 .. ?n and its n values.
using Selection = FindSql;

// The second's placeholders outside quoted stretches are moved up past the first's values, so
// a literal holding "?1" is left as typed; the conditions are joined with AND.
Selection merge_selections(Selection first, const Selection& second);

// " WHERE " + the condition, or nothing.
std::string where_clause(const Selection& selection);

// velk_key(source."f") for text and memo, source."f" otherwise, then the direction.
std::string order_term(std::string_view source, const TableDef& table, std::string_view field, bool descending);

// "f" IS NULL, or "f" = ?k with k the number after the selection's `taken` values.
velk::Expected<Selection, CoreError> group_condition(const FieldDef& field, const Value& key, std::size_t taken);

velk::Expected<std::int64_t, CoreError> query_count(const Connection& db, std::string_view sql,
                                                    const std::vector<SqlValue>& params);

// The selection narrowed by the extra condition, whose values follow the selection's.
velk::Expected<std::int64_t, CoreError> count_rows(const Connection& db, std::string_view source,
                                                   const Selection& selection, const std::optional<Selection>& extra);

// One figure per total, in order, each one aggregate query.
velk::Expected<std::vector<Figure>, CoreError> total_figures(const Connection& db, std::string_view source,
                                                             const TableDef& table, std::span<const Total> totals,
                                                             const Selection& selection,
                                                             const std::optional<Selection>& extra);

// A count as an integer; an average as a number (a decimal's stored scaled integers brought back
// to their scale); the others under the field's own type.
Value read_figure(Summary summary, const FieldType& type, const SqlValue& column);

}  // namespace velk::core::report
