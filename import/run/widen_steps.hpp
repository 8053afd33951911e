// Widening fields of an existing table through the target, each checked before it is changed.
#pragma once

#include <string>
#include <vector>

#include "import/plan/table_plan.hpp"
#include "import/request/command_target.hpp"

namespace velk::import {

// The display names of the widenings done, in order; the first refusal ends it with the wrapper of
// what the run was going to do, naming the widenings done before it (they stay).
ImportResult<std::vector<std::string>> apply_widening_steps(CommandTarget& target, const core::access::Caller& caller,
                                                            const TablePlan& plan,
                                                            const std::vector<Widening>& widenings, Wrapper wrapper);

}  // namespace velk::import
