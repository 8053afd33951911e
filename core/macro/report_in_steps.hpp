// Steps that name a report by its name, and giving them a renamed report's new name.
#pragma once

#include <string_view>

#include "core/macro/step.hpp"

namespace velk::core::macro {

// Gives preview_report, print_report and export_records steps naming the old report the new name.
bool rename_report_in_step(Step& step, std::string_view old_name, std::string_view new_name);

}  // namespace velk::core::macro
