// combine_binary: type-checks an infix operator's operands and writes its SQL.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/formula/formula_parser.hpp"

namespace velk::core::formula {

Parsed combine_binary(FormulaParser& parser, std::string_view op, Fragment left, Fragment right, std::size_t at);

}  // namespace velk::core::formula
