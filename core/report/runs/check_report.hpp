// The checks a report design passes before it is saved or run, and the shaping they do on the way.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "core/expected.hpp"
#include "core/report/report.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::report {

inline constexpr std::size_t most_questions = 6;
inline constexpr std::uint16_t widest_report_column = 12;
inline constexpr float widest_margin_mm = 50;
inline constexpr float largest_label_mm = 1000;
inline constexpr std::uint16_t most_last_columns = 40;
inline constexpr std::size_t most_more_totals = 7;
inline constexpr std::size_t most_inner_levels = 3;
inline constexpr double smallest_text_pt = 6;
inline constexpr double largest_text_pt = 24;

// First refusal first; on the way the name is trimmed, the margin and column widths clamped and
// the crosstab's settings tidied, so the caller keeps the changed copy.
velk::Expected<void, CoreError> check_report(Report& report, const TableDef& table);

// The one refusal for a field that has left the table.
velk::Expected<void, CoreError> check_report_field(const TableDef& table, std::string_view field);

// A report that reads a field the caller's role hides from them: said as such, never as a field
// that has left the table, since the person would then take it out for everyone. `change` words
// the refusal of saving, renaming or deleting the report; otherwise of running it.
velk::Expected<void, CoreError> check_report_sight(const Report& report, const TableDef& table,
                                                   const std::set<std::string>& hidden, bool change);

// Saving only: a whole number of points in range, and none on a certificate.
velk::Expected<void, CoreError> check_report_text_size(const Report& report);

// Whether the summary may total a field of that type.
bool summary_fits(Summary summary, const FieldType& type);

}  // namespace velk::core::report
