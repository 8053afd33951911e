// The listed items that name the users of a variable in the refusals to delete or retype it.
#pragma once

#include <vector>

#include "core/value/said/said_build.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::variable {

// One item per button, then per macro, then per saved find; forms that only show the variable
// block nothing and give no item.
std::vector<SaidItem> variable_usage_items(const VariableUsage& usage);

}  // namespace velk::core::variable
