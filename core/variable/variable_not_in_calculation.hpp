// The refusal for a formula worked out for everybody that names one of the table's variables.
#pragma once

#include <string_view>

#include "core/value/errors/core_error.hpp"

namespace velk::core::variable {

// Invalid, carrying "variable.notInCalculation" with the variable's name.
CoreError variable_not_in_calculation(std::string_view name);

}  // namespace velk::core::variable
