// Running a crosstab report: the keys down and across, the size limits, the cells of every pair
// of key depths, the grand totals and the averages per column, assembled into the answer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/report/report_answers.hpp"
#include "core/report/sql/report_sql.hpp"
#include "core/report/sum_overflow.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::report {

// How the cells of the coarser key depths are worked out: summed up in memory from the finest
// groups wherever that is exact (the same answer, with one pass over the records), or always by
// one grouped query per pair of depths.
enum class CrosstabGrouping { summed_up, per_depth };

// `run` arrives with its report and answers; the crosstab, columns and counts are filled here.
velk::Expected<RunReport, CoreError> crosstab_figures(const Connection& db, RunReport run,
                                                      const layout::Crosstab& cross, const TableDef& table,
                                                      std::string_view source, const Selection& selection,
                                                      CrosstabGrouping grouping = CrosstabGrouping::summed_up);

// Per total: whether its exact sum might not fit in 64 bits over `records` records, judged by
// the largest magnitude of its field. Totals that are not exact are never flagged.
velk::Expected<std::vector<bool>, CoreError> find_overflowing_sums(const Connection& db, std::string_view source,
                                                                   const Selection& selection,
                                                                   std::span<const FieldDef> fields,
                                                                   const std::vector<bool>& exact,
                                                                   std::int64_t records);

}  // namespace velk::core::report
