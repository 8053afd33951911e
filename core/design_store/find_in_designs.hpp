// Where the designs name a saved find (reports' records, the steps of form, certificate and macro
// buttons) and carrying a find's new name into them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design/form.hpp"
#include "core/expected.hpp"
#include "core/find/saved_find.hpp"
#include "core/macro/step.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// Top-level steps only: run_find of the old name, and open_table of `table` through the old name.
bool rename_find_in_run_find_steps(std::vector<Step>& steps, std::string_view old_name, std::string_view new_name);
bool rename_find_in_open_table_steps(std::vector<Step>& steps, std::string_view table, std::string_view old_name,
                                     std::string_view new_name);

// The designs naming find `name` of `table`: forms and macros by the table they belong to, reports
// by their records or by their certificate's buttons, each list in listing order and without
// repeats. With `readable`, designs of other tables are left out: a caller learns nothing of
// tables they may not read.
velk::Expected<FindUsage, CoreError> find_usage_of(const Connection& db, std::string_view table, std::string_view name,
                                                   const std::optional<std::set<std::string>>& readable);

// Runs inside the save's transaction; a definition that does not read is left untouched.
velk::Expected<void, CoreError> rename_find_in_designs(ChangeRun& run, std::string_view table,
                                                       std::string_view old_name, std::string_view new_name);

}  // namespace velk::core::design_store
