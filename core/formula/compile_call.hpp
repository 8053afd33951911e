// compile_call: reads a function call's arguments after its "(" and writes its SQL.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/formula/formula_parser.hpp"

namespace velk::core::formula {

Parsed compile_call(FormulaParser& parser, std::string_view name, std::size_t at);

}  // namespace velk::core::formula
