// The arithmetic operators: + and - (with dates moved by days), * and / (with exact amounts).
#include "core/formula/arithmetic.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/formula/operand_forms.hpp"

namespace velk::core::formula {
namespace {

FormulaProblem works_on_numbers(std::string_view op, const Fragment& left, const Fragment& right, std::size_t at) {
  return formula_problem(fmt::format("'{}' works on numbers, and this is {} and {}", op,
                                     describe_formula_type(left.kind), describe_formula_type(right.kind)),
                         at);
}

bool is_time_like(FormulaTag tag) {
  return tag == FormulaTag::boolean || tag == FormulaTag::date || tag == FormulaTag::time ||
         tag == FormulaTag::timestamp;
}

// Plain arithmetic of two whole numbers or numbers; whole numbers stay whole (and are guarded).
Fragment plain(FormulaParser& parser, std::string_view op, const Fragment& left, const Fragment& right) {
  const bool whole = left.kind.tag == FormulaTag::integer && right.kind.tag == FormulaTag::integer;
  if (whole) parser.guard_integer = true;
  return made(fmt::format("({} {} {})", left.sql, op, right.sql),
              FormulaType{whole ? FormulaTag::integer : FormulaTag::number}, {&left, &right}, 1);
}

Fragment date_moved(const Fragment& date, const Fragment& days, bool subtract) {
  return made(shift_date(date.sql, days.sql, subtract), FormulaType{FormulaTag::date}, {&date, &days},
              shift_date_levels);
}

}  // namespace

std::string shift_date(std::string_view date, std::string_view days, bool subtract) {
  const std::string d = subtract ? fmt::format("(-({}))", days) : fmt::format("({})", days);
  const std::string x = fmt::format("date({}, {} || ' days')", date, d);
  return fmt::format("(CASE WHEN {0} BETWEEN '0000-01-01' AND '9999-12-31' THEN {0} END)", x);
}

Parsed add_or_subtract(FormulaParser& parser, std::string_view op, const Fragment& left, const Fragment& right,
                       std::size_t at) {
  const FormulaTag l = left.kind.tag;
  const FormulaTag r = right.kind.tag;
  if (l == FormulaTag::text || r == FormulaTag::text) {
    return std::unexpected(formula_problem(fmt::format("use '&' to join text together, not '{}'", op), at));
  }
  if ((l == FormulaTag::integer && r == FormulaTag::money) ||
      (l == FormulaTag::money && (r == FormulaTag::integer || r == FormulaTag::number)) ||
      (l == FormulaTag::number && r == FormulaTag::money)) {
    return std::unexpected(
        formula_problem("an amount can only be added to another amount. To take a share of it, multiply by a "
                        "number instead.",
                        at));
  }
  if (l == FormulaTag::integer && r == FormulaTag::date) {
    if (op == "+") return date_moved(right, left, false);
    return std::unexpected(works_on_numbers(op, left, right, at));
  }
  if (l == FormulaTag::date) {
    if (r == FormulaTag::integer) return date_moved(left, right, op == "-");
    return std::unexpected(works_on_numbers(op, left, right, at));
  }
  if (l == FormulaTag::money && r == FormulaTag::money) {
    parser.guard_integer = true;
    const unsigned s = std::max(left.kind.scale, right.kind.scale);
    const auto a = rescale_money(left.sql, left.kind.scale, s);
    const auto b = rescale_money(right.sql, right.kind.scale, s);
    if (!a || !b) return std::unexpected(formula_problem(std::string(too_precise_message), at));
    return made(fmt::format("({} {} {})", *a, op, *b), FormulaType{FormulaTag::money, static_cast<std::uint8_t>(s)},
                {&left, &right}, 2);
  }
  if (is_time_like(l) || is_time_like(r)) return std::unexpected(works_on_numbers(op, left, right, at));
  return plain(parser, op, left, right);
}

Parsed multiply_money(const Fragment& amount, const Fragment& by, std::size_t at) {
  const FormulaType kind = amount.kind;
  const Fragment* from_amount = &amount;
  if (by.literal) {
    const Literal& rate = *by.literal;
    if (!fits_int64(rate.mantissa)) {
      return std::unexpected(formula_problem(std::string(too_precise_message), at));
    }
    const std::string m = decimal_text(rate.mantissa);
    const std::string product = fmt::format("({} * {})", amount.sql, m);
    if (rate.scale == 0) return made(product, kind, {from_amount, &by}, 1);
    const auto p = power_of_ten(rate.scale);
    if (!p) return std::unexpected(formula_problem(std::string(too_precise_message), at));
    return made(rounded_division(product, *p), kind, {from_amount, &by}, rounded_division_levels + 1);
  }
  if (by.kind.tag == FormulaTag::integer) {
    return made(fmt::format("({} * {})", amount.sql, by.sql), kind, {from_amount, &by}, 1);
  }
  return std::unexpected(
      formula_problem("an amount can be multiplied by a whole number or by a rate written into the formula, like "
                      "1.075 \xE2\x80\x94 not by a field of decimals.",
                      at));
}

Parsed multiply_values(FormulaParser& parser, std::string_view op, const Fragment& left, const Fragment& right,
                       std::size_t at) {
  const FormulaTag l = left.kind.tag;
  const FormulaTag r = right.kind.tag;
  const char* amount_by_amount = "an amount cannot be multiplied by another amount. Multiply it by a number.";
  if (l == FormulaTag::money) {
    if (is_integer_or_number(right.kind)) {
      parser.guard_integer = true;
      return multiply_money(left, right, at);
    }
    if (r == FormulaTag::money) return std::unexpected(formula_problem(amount_by_amount, at));
    return std::unexpected(works_on_numbers(op, left, right, at));
  }
  if (r == FormulaTag::money) {
    if (is_integer_or_number(left.kind)) {
      parser.guard_integer = true;
      return multiply_money(right, left, at);
    }
    return std::unexpected(works_on_numbers(op, left, right, at));
  }
  if (is_integer_or_number(left.kind) && is_integer_or_number(right.kind)) {
    return plain(parser, op, left, right);
  }
  return std::unexpected(works_on_numbers(op, left, right, at));
}

Parsed divide_values(FormulaParser&, std::string_view op, const Fragment& left, const Fragment& right, std::size_t at) {
  const FormulaTag l = left.kind.tag;
  const FormulaTag r = right.kind.tag;
  const FormulaType number{FormulaTag::number};
  if (is_integer_or_number(left.kind) && is_integer_or_number(right.kind)) {
    return made(fmt::format("(({} * 1.0) / {})", left.sql, right.sql), number, {&left, &right}, 3);
  }
  if (is_integer_or_number(left.kind) && r == FormulaTag::money) {
    const auto p = power_of_ten(right.kind.scale);
    if (!p) return std::unexpected(formula_problem(std::string(too_precise_message), at));
    return made(fmt::format("(({} * {} * 1.0) / {})", left.sql, *p, right.sql), number, {&left, &right}, 4);
  }
  if (l == FormulaTag::money && is_integer_or_number(right.kind)) {
    if (!right.literal) {
      return std::unexpected(
          formula_problem("an amount can be divided by a number written into the formula, like 2 or 1.5, but not "
                          "by another field.",
                          at));
    }
    const Literal& by = *right.literal;
    if (by.mantissa == 0) return std::unexpected(formula_problem("nothing can be divided by nought", at));
    const auto p = power_of_ten(by.scale);
    if (!p || !fits_int64(by.mantissa)) {
      return std::unexpected(formula_problem(std::string(too_precise_message), at));
    }
    return made(rounded_division(fmt::format("({} * {})", left.sql, *p), decimal_text(by.mantissa)), left.kind,
                {&left, &right}, rounded_division_levels + 1);
  }
  if (l == FormulaTag::money && r == FormulaTag::money) {
    const unsigned s = std::max(left.kind.scale, right.kind.scale);
    const auto a = rescale_money(left.sql, left.kind.scale, s);
    const auto b = rescale_money(right.sql, right.kind.scale, s);
    if (!a || !b) return std::unexpected(formula_problem(std::string(too_precise_message), at));
    return made(fmt::format("(({} * 1.0) / {})", *a, *b), number, {&left, &right}, 4);
  }
  return std::unexpected(works_on_numbers(op, left, right, at));
}

}  // namespace velk::core::formula
