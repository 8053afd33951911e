// Cutting a list of names (pins) to those a list of saved designs still holds.
#pragma once

#include <string>
#include <vector>

#include "core/query/query.hpp"
#include "core/report/report_answers.hpp"

namespace velk::core::query {

// The names, in their order, that equal (byte for byte) the name of one of the saved worksheets.
std::vector<std::string> keep_listed_names(std::vector<std::string> names, const std::vector<SavedQuery>& saved);

// The names, in their order, that equal (byte for byte) the name of one of the saved reports.
std::vector<std::string> keep_listed_report_names(std::vector<std::string> names,
                                                  const std::vector<SavedReport>& saved);

}  // namespace velk::core::query
