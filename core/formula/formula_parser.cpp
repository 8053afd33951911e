// The grammar: precedence climbing over infix operators, unary minus and NOT, and the primaries.
#include "core/formula/formula_parser.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "core/db/sqlite/quote.hpp"
#include "core/formula/combine_binary.hpp"
#include "core/formula/compile_call.hpp"
#include "core/formula/formula_limits.hpp"
#include "core/formula/letter_case.hpp"
#include "core/formula/text_literal.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::formula {
namespace {

const Token* peek(const FormulaParser& parser) {
  return parser.at < parser.tokens.size() ? &parser.tokens[parser.at] : nullptr;
}

std::size_t last_at(const FormulaParser& parser) { return parser.tokens.empty() ? 0 : parser.tokens.back().at; }

bool is_symbol(const Token* token, std::string_view symbol) {
  return token != nullptr && token->kind == TokenKind::symbol && token->text == symbol;
}

bool is_whole(FormulaType type) { return type.tag == FormulaTag::integer || type.tag == FormulaTag::money; }

velk::Expected<void, FormulaProblem> check_sql_depth(const Fragment& piece, std::size_t at) {
  if (piece.sql.size() > max_formula_sql_length) {
    return std::unexpected(
        formula_problem("this formula is too long to work out: what it says grows too large once written out", at));
  }
  if (piece.depth <= max_formula_sql_depth) return {};
  return std::unexpected(formula_problem(
      fmt::format("this formula is too long to work out: it chains more than {} steps", max_formula_sql_depth), at));
}

// Bounds the recursion: every descent (brackets, unary operators, right operands, call
// arguments) passes through parse_unary.
class Descent {
 public:
  explicit Descent(FormulaParser& parser) : parser_(parser) { ++parser_.depth; }
  ~Descent() { --parser_.depth; }
  Descent(const Descent&) = delete;
  Descent& operator=(const Descent&) = delete;
  bool too_deep() const { return parser_.depth > max_formula_depth; }

 private:
  FormulaParser& parser_;
};

// The decimal form of a written number with a scale: 0.05, 12.50.
std::string decimal_sql(const Literal& literal) {
  const bool negative = literal.mantissa < 0;
  std::string digits = formula_int_text(literal.mantissa);
  if (negative) digits.erase(0, 1);
  const std::size_t scale = literal.scale;
  if (digits.size() < scale + 1) digits.insert(0, scale + 1 - digits.size(), '0');
  digits.insert(digits.size() - scale, ".");
  return negative ? "-" + digits : digits;
}

Parsed field_reference(FormulaParser& parser, const Token& token) {
  const TableDef& table = parser.around->table;
  const FieldDef* field = find_formula_field(table, token.text);
  if (field == nullptr) return std::unexpected(no_such_field_problem(token.text, table.display_name, token.at));
  if ((field->calculated || field->formula.has_value()) && !parser.around->reads_worked_out) {
    return std::unexpected(
        FormulaProblem{fmt::format("'{}' is worked out from other fields, so a formula cannot use it. Write out "
                                   "what it says instead.",
                                   field->display_name),
                       said("formula.workedOut", {{"field", field->display_name}}), token.at});
  }
  if (std::find(parser.uses.begin(), parser.uses.end(), field->ident) == parser.uses.end()) {
    parser.uses.push_back(field->ident);
  }
  return Fragment{std::nullopt, quote_ident(field->ident), formula_type_of(field->field_type)};
}

}  // namespace

std::optional<int> operator_power(std::string_view text) {
  if (text == "&") return 4;
  if (text == "*" || text == "/") return 6;
  if (text == "+" || text == "-") return 5;
  if (text == "<" || text == "=" || text == ">") return 3;
  if (text == "or") return 1;
  if (text == "<>" || text == "!=" || text == "<=" || text == ">=") return 3;
  if (text == "and") return 2;
  return std::nullopt;
}

Parsed parse_expression(FormulaParser& parser, int min_power) {
  auto left = parse_unary(parser);
  if (!left) return left;
  while (true) {
    const Token* next = peek(parser);
    if (next == nullptr) return left;
    std::string op;
    if (next->kind == TokenKind::symbol)
      op = next->text;
    else if (next->kind == TokenKind::name)
      op = ascii_lower(next->text);
    else
      return left;
    const auto power = operator_power(op);
    if (!power || *power < min_power) return left;
    const std::size_t op_at = next->at;
    ++parser.at;
    auto right = parse_expression(parser, *power + 1);
    if (!right) return right;
    const std::size_t depth = std::max(left->depth, right->depth) + 1;
    left = combine_binary(parser, op, std::move(*left), std::move(*right), op_at);
    if (!left) return left;
    left->depth = std::max(left->depth, depth);
    if (auto deep = check_sql_depth(*left, op_at); !deep) return std::unexpected(deep.error());
  }
}

Parsed parse_unary(FormulaParser& parser) {
  const Descent descent(parser);
  const Token* next = peek(parser);
  if (descent.too_deep()) {
    return std::unexpected(formula_problem(
        fmt::format("this formula nests too deeply: a formula can go at most {} levels deep", max_formula_depth),
        next != nullptr ? next->at : last_at(parser)));
  }
  if (is_symbol(next, "-")) {
    const std::size_t minus_at = next->at;
    ++parser.at;
    auto operand = parse_unary(parser);
    if (!operand) return operand;
    const FormulaTag tag = operand->kind.tag;
    if (tag != FormulaTag::integer && tag != FormulaTag::number && tag != FormulaTag::money) {
      return std::unexpected(formula_problem(
          fmt::format("'-' needs a number, and this is {}", describe_formula_type(operand->kind)), minus_at));
    }
    if (is_whole(operand->kind) && !operand->literal) parser.guard_integer = true;
    std::optional<Literal> literal = operand->literal;
    if (literal) literal->mantissa = -literal->mantissa;
    Fragment out{literal, "-(" + operand->sql + ")", operand->kind, operand->depth + 1};
    if (auto deep = check_sql_depth(out, minus_at); !deep) return std::unexpected(deep.error());
    return out;
  }
  if (next != nullptr && next->kind == TokenKind::name && equal_ignoring_ascii_case(next->text, "not")) {
    const std::size_t not_at = next->at;
    ++parser.at;
    auto operand = parse_unary(parser);
    if (!operand) return operand;
    if (operand->kind.tag != FormulaTag::boolean) {
      return std::unexpected(formula_problem(
          fmt::format("'not' needs a yes-or-no test, and this is {}", describe_formula_type(operand->kind)), not_at));
    }
    Fragment out{std::nullopt, "NOT (" + operand->sql + ")", FormulaType{FormulaTag::boolean}, operand->depth + 1};
    if (auto deep = check_sql_depth(out, not_at); !deep) return std::unexpected(deep.error());
    return out;
  }
  return parse_primary(parser);
}

Parsed parse_primary(FormulaParser& parser) {
  const Token* next = peek(parser);
  if (next == nullptr) {
    return std::unexpected(formula_problem("the formula stops before it says anything", last_at(parser)));
  }
  const Token& token = *next;
  ++parser.at;
  switch (token.kind) {
    case TokenKind::text: {
      TextLiteralSql literal = text_literal_sql(token.text);
      return Fragment{std::nullopt, std::move(literal.sql), FormulaType{FormulaTag::text}, literal.depth};
    }
    case TokenKind::number: {
      const Literal literal{token.mantissa, token.scale};
      if (token.scale == 0) {
        if (token.mantissa > std::numeric_limits<std::int64_t>::max()) {
          return std::unexpected(formula_problem("that number is too big to hold as a whole number", token.at));
        }
        return Fragment{literal, formula_int_text(token.mantissa), FormulaType{FormulaTag::integer}};
      }
      return Fragment{literal, decimal_sql(literal), FormulaType{FormulaTag::number}};
    }
    case TokenKind::name: {
      if (is_symbol(peek(parser), "(")) {
        ++parser.at;
        auto call = compile_call(parser, token.text, token.at);
        if (!call) return call;
        if (auto deep = check_sql_depth(*call, token.at); !deep) return std::unexpected(deep.error());
        return call;
      }
      const std::string lower = ascii_lower(token.text);
      if (lower == "true" || lower == "false") {
        return Fragment{std::nullopt, lower == "true" ? "1" : "0", FormulaType{FormulaTag::boolean}};
      }
      return field_reference(parser, token);
    }
    case TokenKind::symbol: break;
  }
  if (token.text == "(") {
    auto inner = parse_expression(parser, 0);
    if (!inner) return inner;
    if (auto closed = expect_symbol(parser, ")"); !closed) return std::unexpected(closed.error());
    return Fragment{std::nullopt, "(" + inner->sql + ")", inner->kind, inner->depth + 1};
  }
  return std::unexpected(formula_problem(fmt::format("a formula cannot start with '{}'", token.text), token.at));
}

velk::Expected<void, FormulaProblem> expect_symbol(FormulaParser& parser, std::string_view symbol) {
  const Token* next = peek(parser);
  if (next == nullptr) {
    return std::unexpected(formula_problem(fmt::format("this needs a '{}' after it", symbol), last_at(parser)));
  }
  ++parser.at;
  if (is_symbol(next, symbol)) return {};
  return std::unexpected(
      formula_problem(fmt::format("I expected '{}' and found '{}'", symbol, describe_token(*next)), next->at));
}

const FieldDef* find_formula_field(const TableDef& table, std::string_view name) {
  for (const FieldDef& field : table.fields) {
    if (equal_ignoring_ascii_case(field.display_name, name)) return &field;
  }
  for (const FieldDef& field : table.fields) {
    if (equal_ignoring_ascii_case(field.ident, name)) return &field;
  }
  return nullptr;
}

FormulaProblem no_such_field_problem(std::string_view name, std::string_view table_name, std::size_t at) {
  return FormulaProblem{fmt::format("there is no field called '{}' in '{}'", name, table_name),
                        said("formula.noSuchField", {{"field", std::string(name)}, {"table", std::string(table_name)}}),
                        at};
}

}  // namespace velk::core::formula
