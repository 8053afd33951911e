// Steps that use variables: which variables a step uses, the note an older desk shows in its
// place, and the wrapper that hides such a step from desks older than 1.7.4.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "core/macro/step.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::variable {

// The step a wrapper stands for: variable_step followed while the step reached is an only_if
// carrying one. Walked with a loop, so no depth can exhaust the stack.
const Step& innermost_step(const Step& step);
Step& innermost_step(Step& step);

// The table with one field per variable after its own fields, so formulas name variables as fields.
TableDef table_with_variables(const TableDef& def, std::span<const Variable> variables);

// The idents of the variables the step uses, each once: its own field when that is a variable
// reference, then the variables its formula names, in the table's order.
std::vector<std::string> variables_in_step(const Step& step, const TableDef& with_variables,
                                           std::span<const Variable> variables);

// The note a desk older than 1.7.4 shows instead of the step.
std::string describe_variable_step(const Step& step, const TableDef& def, std::span<const Variable> variables);

// An only_if whose test is never true on a desk that does not know variable_step.
Step make_variable_wrapper(Step step, std::string_view note);

// Unwraps every top-level wrapper and wraps again each step that uses a variable.
void wrap_variable_steps(std::vector<Step>& steps, const TableDef& with_variables, std::span<const Variable> variables);

// The top-level wrappers replaced by the steps they stand for.
void unwrap_variable_steps(std::vector<Step>& steps);

}  // namespace velk::core::variable
