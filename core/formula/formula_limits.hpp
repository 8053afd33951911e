// The bounds on a formula's length and nesting, so crafted input cannot exhaust memory or stack.
#pragma once

#include <cstddef>

#include "core/namespaces.hpp"

namespace velk::core::formula {

// Code points; far beyond any formula a person writes by hand.
inline constexpr std::size_t max_formula_length = 10000;

// Levels of brackets, unary operators, right operands and call arguments the parser descends
// through; it keeps the recursion (and SQLite's own expression depth) well inside bounds.
inline constexpr std::size_t max_formula_depth = 100;

// Nesting of the generated SQL, counting each operator of a long chain such as a + b + c; half
// of SQLite's default limit of 1000, leaving room for what callers wrap around the formula.
inline constexpr std::size_t max_formula_sql_depth = 500;

// Bytes of generated SQL. Some forms repeat an operand (a date shift twice, an amount's text
// form five times), so nesting them grows the SQL geometrically; this keeps memory bounded.
inline constexpr std::size_t max_formula_sql_length = 1000000;

}  // namespace velk::core::formula
