// Checking a list of steps against the table it runs on: at most eight steps, fields that exist
// and may be set, values that fit, tests that decide, messages and links that are text.
#pragma once

#include <span>
#include <string_view>

#include "core/expected.hpp"
#include "core/macro/step.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_check {

inline constexpr std::size_t most_steps = 8;

// The table with its variables as fields; step formulas may read worked-out fields.
FormulaScope scope_of_table(const TableDef& table);

// A path whose file name ends in .html or .htm, letter case aside, with a name before it.
bool is_web_page_path(std::string_view path);

// The test of an only_if (branch false) or a run_macro_if (branch true).
velk::Expected<void, CoreError> check_step_test(std::string_view label, std::string_view when, const TableDef& table,
                                                bool branch);

// `table` carries the table's variables as fields (table_with_variables).
velk::Expected<void, CoreError> check_steps_on_table(std::string_view label, std::span<const Step> steps,
                                                     const TableDef& table);

}  // namespace velk::core::design_check
