// A table's variables with one of them replaced by its saved form.
#pragma once

#include <span>
#include <vector>

#include "core/variable/variable.hpp"

namespace velk::core::variable {

// A copy in which the variable of the saved one's ident is replaced; a saved variable with a new
// ident is not added.
std::vector<Variable> variables_with(std::span<const Variable> variables, const Variable& saved);

}  // namespace velk::core::variable
