// The shared forms of operands: comparable pairs, text forms, rescaled amounts, rounded division.
#include "core/formula/operand_forms.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace velk::core::formula {
namespace {

FormulaInt pow10(unsigned scale) {
  FormulaInt p = 1;
  for (unsigned i = 0; i < scale; ++i) p *= 10;
  return p;
}

bool is_date_like(FormulaTag tag) {
  return tag == FormulaTag::date || tag == FormulaTag::time || tag == FormulaTag::timestamp;
}

}  // namespace

bool is_integer_or_number(FormulaType type) {
  return type.tag == FormulaTag::integer || type.tag == FormulaTag::number;
}

bool is_numeric(FormulaType type) { return is_integer_or_number(type) || type.tag == FormulaTag::money; }

std::string decimal_text(FormulaInt value) { return formula_int_text(value); }

std::optional<std::string> power_of_ten(unsigned scale) {
  if (scale > max_exact_scale) return std::nullopt;
  return "1" + std::string(scale, '0');
}

std::optional<std::string> rescale_literal(const Literal& literal, unsigned scale) {
  FormulaInt m = literal.mantissa;
  if (literal.scale > scale) {
    const unsigned down = literal.scale - scale;
    // Beyond 38 places every non-zero mantissa leaves a remainder: it has fewer digits.
    if (down > 38) {
      if (m != 0) return std::nullopt;
    } else {
      const FormulaInt p = pow10(down);
      if (m % p != 0) return std::nullopt;
      m /= p;
    }
  } else {
    const unsigned up = scale - literal.scale;
    if (up > max_exact_scale) return m == 0 ? std::optional<std::string>("0") : std::nullopt;
    const FormulaInt p = pow10(up);
    const FormulaInt limit = std::numeric_limits<std::int64_t>::max();
    if (m > limit / p || m < -limit / p) return std::nullopt;
    m *= p;
  }
  if (!fits_int64(m)) return std::nullopt;
  return decimal_text(m);
}

std::optional<std::string> rescale_money(const std::string& sql, unsigned from, unsigned to) {
  if (from == to) return sql;
  const auto p = power_of_ten(to - from);
  if (!p) return std::nullopt;
  return fmt::format("({} * {})", sql, *p);
}

std::optional<std::pair<std::string, std::string>> comparable_pair(const Fragment& left, const Fragment& right) {
  const FormulaType l = left.kind;
  const FormulaType r = right.kind;
  if (l.tag == FormulaTag::money) {
    if (is_integer_or_number(r)) {
      if (!right.literal) return std::nullopt;
      auto exact = rescale_literal(*right.literal, l.scale);
      if (!exact) return std::nullopt;
      return std::pair{left.sql, *exact};
    }
    if (r.tag == FormulaTag::money) {
      const unsigned s = std::max(l.scale, r.scale);
      auto a = rescale_money(left.sql, l.scale, s);
      auto b = rescale_money(right.sql, r.scale, s);
      if (!a || !b) return std::nullopt;
      return std::pair{*a, *b};
    }
    return std::nullopt;
  }
  if (r.tag == FormulaTag::money) {
    if (!is_integer_or_number(l) || !left.literal) return std::nullopt;
    auto exact = rescale_literal(*left.literal, r.scale);
    if (!exact) return std::nullopt;
    return std::pair{*exact, right.sql};
  }
  if (is_integer_or_number(l) && is_integer_or_number(r)) return std::pair{left.sql, right.sql};
  if (l.tag == r.tag) return std::pair{left.sql, right.sql};
  if ((l.tag == FormulaTag::text && is_date_like(r.tag)) || (r.tag == FormulaTag::text && is_date_like(l.tag))) {
    return std::pair{left.sql, right.sql};
  }
  return std::nullopt;
}

velk::Expected<std::string, FormulaProblem> text_form(const Fragment& piece, std::string_view name, std::size_t at) {
  const std::string& x = piece.sql;
  switch (piece.kind.tag) {
    case FormulaTag::text:
    case FormulaTag::date:
    case FormulaTag::time:
    case FormulaTag::timestamp: return fmt::format("coalesce({}, '')", x);
    case FormulaTag::integer: return fmt::format("coalesce(CAST({} AS TEXT), '')", x);
    case FormulaTag::number:
      return fmt::format(
          "coalesce(CASE WHEN {0} = CAST({0} AS INTEGER) AND abs({0}) < 1e15 THEN "
          "CAST(CAST({0} AS INTEGER) AS TEXT) ELSE CAST({0} AS TEXT) END, '')",
          x);
    case FormulaTag::money: {
      const unsigned s = piece.kind.scale;
      if (s == 0) return fmt::format("coalesce(CAST({} AS TEXT), '')", x);
      const auto p = power_of_ten(s);
      if (!p) return std::unexpected(formula_problem(std::string(too_precise_message), at));
      return fmt::format(
          "CASE WHEN {0} IS NULL THEN '' ELSE (CASE WHEN {0} < 0 THEN '-' ELSE '' END) || "
          "CAST(abs({0}) / {1} AS TEXT) || '.' || substr('{2}' || CAST(abs({0}) % {1} AS TEXT), "
          "-{3}) END",
          x, *p, std::string(s, '0'), s);
    }
    case FormulaTag::boolean: break;
  }
  return std::unexpected(
      formula_problem(fmt::format("'{}' joins text, and a yes-or-no answer is not text yet. Try IF(this, \"Yes\", "
                                  "\"No\").",
                                  name),
                      at));
}

std::size_t text_form_levels(FormulaType type) {
  switch (type.tag) {
    case FormulaTag::integer: return 2;
    case FormulaTag::number: return 5;
    case FormulaTag::money: return type.scale == 0 ? 2 : 7;
    default: return 1;
  }
}

std::string rounded_division(std::string_view a, std::string_view b) {
  return fmt::format("(({0} * 2 + (CASE WHEN ({0} < 0) <> ({1} < 0) THEN -1 ELSE 1 END) * {1}) / ({1} * 2))", a, b);
}

Fragment made(std::string sql, FormulaType kind, std::initializer_list<const Fragment*> from, std::size_t levels) {
  std::size_t deepest = 0;
  for (const Fragment* f : from) deepest = std::max(deepest, f->depth);
  return Fragment{std::nullopt, std::move(sql), kind, deepest + levels};
}

}  // namespace velk::core::formula
