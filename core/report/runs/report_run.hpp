// Running a report design: its records as SQL, the listing in groups with their counts and
// totals, under the caller's sight of every table it reads. Nothing is written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/access/sight.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/find/join_plan.hpp"
#include "core/report/report_answers.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::report {

inline constexpr std::int64_t most_listed_rows = 20000;

// What the caller may see: the report's table, the tables its find reaches, and the far table
// of each relationship a list column reads through (by relationship name).
struct ReportSights {
  Sight sight;
  RelatedSights through;
  std::map<std::string, Sight, std::less<>> via;
};

// The report's records are taken as they stand (the caller settles the found set first).
velk::Expected<RunReport, CoreError> build_report_sql(const Connection& db, const Report& report,
                                                      const std::vector<Value>& answers, const ReportSights& sights);

}  // namespace velk::core::report
