// FormulaParser: the state of one compilation, and the grammar that reads it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/expected.hpp"
#include "core/formula/formula_problem.hpp"
#include "core/formula/fragment.hpp"
#include "core/formula/token.hpp"
#include "core/schema/formulas/formula_scope.hpp"

namespace velk::core::formula {

struct FormulaParser {
  std::vector<Token> tokens;
  std::size_t at = 0;                                        // index of the next token to take
  std::vector<Identifier> uses;                              // own fields read, in order of first use
  std::vector<std::string> summarises;                       // relationships summarised over
  std::vector<std::pair<Identifier, Identifier>> reads_far;  // (far table, far field)
  const FormulaScope* around = nullptr;                      // read only; outlives the parser
  bool guard_integer = false;                                // an integer or amount result may leave the 64-bit range
  std::size_t depth = 0;                                     // levels descended, bounded by max_formula_depth
};

using Parsed = velk::Expected<Fragment, FormulaProblem>;

Parsed parse_expression(FormulaParser& parser, int min_power);
Parsed parse_unary(FormulaParser& parser);
Parsed parse_primary(FormulaParser& parser);

// Takes the next token, which must be the symbol `symbol`.
velk::Expected<void, FormulaProblem> expect_symbol(FormulaParser& parser, std::string_view symbol);

// The binding power of an infix operator (lower-cased for names), or nothing.
std::optional<int> operator_power(std::string_view text);

// The field a name denotes: display name first, then ident, ignoring ASCII letter case.
const FieldDef* find_formula_field(const TableDef& table, std::string_view name);

FormulaProblem no_such_field_problem(std::string_view name, std::string_view table_name, std::size_t at);

}  // namespace velk::core::formula
