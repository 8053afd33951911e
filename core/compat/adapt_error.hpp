// adapt_error_for_desk: a failed crosstab run worded for a desk that cannot show the crosstab as
// it is now set up.
#pragma once

#include <optional>
#include <string>

#include "core/compat/desk_version.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::compat {

// The report a run_report with a crosstab layout named.
struct RanCrosstab {
  std::string name;
  std::string table;
};

// The refusal a desk before 1.7.1 gets in place of a crosstab's size refusal.
CommandError older_desk_crosstab_too_large();

// Changes the error in place. A desk before 1.7.1 whose crosstab run failed for its size, where
// the stored crosstab has a look that needs 1.7.1, is told so instead: what it sees of the
// crosstab is not what the host ran. Every other error passes unchanged.
void adapt_error_for_desk(CommandError& error, DeskVersion desk, const Connection& db,
                          const std::optional<RanCrosstab>& report);

}  // namespace velk::core::compat
