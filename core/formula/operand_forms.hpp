// The shared forms of operands: comparable pairs, text forms, rescaled amounts, rounded division.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/expected.hpp"
#include "core/formula/formula_problem.hpp"
#include "core/formula/fragment.hpp"

namespace velk::core::formula {

// Scales beyond this make ten to their power leave SQLite's 64-bit integers, where it would
// silently turn to an inexact real; such formulas are refused instead.
inline constexpr unsigned max_exact_scale = 18;

inline constexpr std::string_view too_precise_message =
    "that needs more than 18 decimal places or 19 digits, more than a formula can work out "
    "exactly";

bool is_numeric(FormulaType type);

// Whether a worked-out whole number still fits the 64 bits a stored integer holds.
inline bool fits_int64(FormulaInt value) {
  return value >= std::numeric_limits<std::int64_t>::min() && value <= std::numeric_limits<std::int64_t>::max();
}
bool is_integer_or_number(FormulaType type);

// The decimal text of a 128-bit integer, "-" in front when negative.
std::string decimal_text(FormulaInt value);

// Ten to the power `scale` as decimal text; nothing beyond max_exact_scale.
std::optional<std::string> power_of_ten(unsigned scale);

// The written number exactly at `scale`, as a scaled whole number within 64 bits; nothing when
// it is not exact there or does not fit.
std::optional<std::string> rescale_literal(const Literal& literal, unsigned scale);

// An amount's SQL brought from scale `from` up to scale `to`; nothing when the step is too big.
std::optional<std::string> rescale_money(const std::string& sql, unsigned from, unsigned to);

// Two SQL texts that can be compared with each other or given to min and max; nothing when the
// two pieces cannot be compared.
std::optional<std::pair<std::string, std::string>> comparable_pair(const Fragment& left, const Fragment& right);

// The SQL that turns a piece into text for joining; a yes-or-no answer is refused, naming `name`.
velk::Expected<std::string, FormulaProblem> text_form(const Fragment& piece, std::string_view name, std::size_t at);

// a / b on whole numbers, rounded to the nearest with halves away from zero, for any signs.
std::string rounded_division(std::string_view a, std::string_view b);

// A result piece whose SQL nests `levels` deeper than the deepest of `from`.
Fragment made(std::string sql, FormulaType kind, std::initializer_list<const Fragment*> from, std::size_t levels);

// SQL levels the text form of a piece of that type adds, at most.
std::size_t text_form_levels(FormulaType type);
// SQL levels a rounded division adds, at most.
inline constexpr std::size_t rounded_division_levels = 6;

}  // namespace velk::core::formula
