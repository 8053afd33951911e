// The arithmetic operators: + and - (with dates moved by days), * and / (with exact amounts).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/formula/formula_parser.hpp"

namespace velk::core::formula {

Parsed add_or_subtract(FormulaParser& parser, std::string_view op, const Fragment& left, const Fragment& right,
                       std::size_t at);
Parsed multiply_values(FormulaParser& parser, std::string_view op, const Fragment& left, const Fragment& right,
                       std::size_t at);
Parsed divide_values(FormulaParser& parser, std::string_view op, const Fragment& left, const Fragment& right,
                     std::size_t at);

// The amount `amount` (at its scale) times the numeric piece `by`.
Parsed multiply_money(const Fragment& amount, const Fragment& by, std::size_t at);

// The SQL of a date moved by a whole number of days; outside the years 0000 to 9999 it is null.
std::string shift_date(std::string_view date, std::string_view days, bool subtract);

// SQL levels shift_date adds.
inline constexpr std::size_t shift_date_levels = 5;

}  // namespace velk::core::formula
