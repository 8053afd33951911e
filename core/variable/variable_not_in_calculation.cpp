// The refusal for a formula worked out for everybody that names one of the table's variables.
#include "core/variable/variable_not_in_calculation.hpp"

#include <fmt/format.h>

#include "core/value/said/said_build.hpp"

namespace velk::core::variable {

CoreError variable_not_in_calculation(std::string_view name) {
  return with_said(CoreError::invalid(fmt::format(
                       "'{}' is a variable. This formula is worked out for everybody, but a variable's value is "
                       "only on your screen. Use a button with a \"Set a field\" step instead.",
                       name)),
                   said("variable.notInCalculation", {{"name", std::string(name)}}));
}

}  // namespace velk::core::variable
