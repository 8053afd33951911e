// Running a chart report: one figure per distinct label value, and the figure over all records.
#pragma once

#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/report/report_answers.hpp"
#include "core/report/sql/report_sql.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::report {

inline constexpr std::size_t most_chart_labels = 40;

// `run` arrives with its report and answers; the chart, columns and counts are filled here.
velk::Expected<RunReport, CoreError> run_chart(const Connection& db, RunReport run, const layout::Chart& chart,
                                               const TableDef& table, std::string_view source,
                                               const Selection& selection);

}  // namespace velk::core::report
