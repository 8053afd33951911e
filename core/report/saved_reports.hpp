// The saved reports as the listings give them: every report whose stored definition reads.
#pragma once

#include <expected>
#include <vector>

#include "core/db/connection.hpp"
#include "core/report/report_answers.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// Reports without a folder first, then by folder and by name, both ignoring ASCII case. A row
// whose definition does not read is left out, so one damaged design never hides the others.
std::expected<std::vector<SavedReport>, CoreError> read_saved_reports(const Connection& db);

}  // namespace velk::core
