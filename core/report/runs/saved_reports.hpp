// The saved reports as the listings give them: every report whose stored definition reads.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/report/report_answers.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::report {

// Reports without a folder first, then by folder and by name, both ignoring ASCII case. A row
// whose definition does not read is left out, so one damaged design never hides the others.
velk::Expected<std::vector<SavedReport>, CoreError> read_saved_reports(const Connection& db);

// The report saved under the trimmed name for that table; none when there is no such row, when
// its definition does not read, or when it belongs to another table.
velk::Expected<std::optional<Report>, CoreError> read_report_definition(const Connection& db, std::string_view name,
                                                                        std::string_view table);

// Whether the report saved under that name for that table is a crosstab with a look that a desk
// older than 1.7 cannot show; no for any other report and for none.
velk::Expected<bool, CoreError> report_needs_newer_crosstab(const Connection& db, std::string_view name,
                                                            std::string_view table);

}  // namespace velk::core::report
