// Summaries across relationships: a correlated subquery over the table at the other end.
#include "core/formula/summaries.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/db/sqlite/quote.hpp"
#include "core/formula/letter_case.hpp"
#include "core/formula/operand_forms.hpp"
#include "core/schema/sql/sql_lists.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::formula {
namespace {

struct SummaryName {
  std::string name;
  std::size_t at = 0;
};

velk::Expected<SummaryName, FormulaProblem> read_summary_name(FormulaParser& parser, const FormulaCall& call,
                                                              std::string_view what) {
  if (parser.at >= parser.tokens.size()) {
    return std::unexpected(call_problem(fmt::format("{} has no closing ')'", call.name), call));
  }
  const Token& token = parser.tokens[parser.at++];
  if (token.kind == TokenKind::name || token.kind == TokenKind::text) {
    return SummaryName{token.text, token.at};
  }
  return std::unexpected(formula_problem(
      fmt::format("{} needs the name of {}, and this is '{}'", call.name, what, describe_token(token)), token.at));
}

const Reach* find_reach(const FormulaScope& scope, std::string_view name) {
  for (const Reach& reach : scope.reachable) {
    if (equal_ignoring_ascii_case(reach.name, name)) return &reach;
  }
  return nullptr;
}

template <class T>
void add_once(std::vector<T>& list, T item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(std::move(item));
}

struct Aggregate {
  std::string sql;
  FormulaType kind;
};

velk::Expected<Aggregate, FormulaProblem> aggregate_of(const FormulaCall& call, const FieldDef* field) {
  if (field == nullptr) return Aggregate{"count(*)", FormulaType{FormulaTag::integer}};
  const FormulaType kind = formula_type_of(field->field_type);
  const std::string column = quote_ident(field->ident);
  const std::string_view words = describe_formula_type(kind);
  if (call.name == "SUMOF") {
    if (!is_numeric(kind)) {
      return std::unexpected(
          call_problem(fmt::format("SUMOF adds numbers up, and '{}' holds {}", field->display_name, words), call));
    }
    return Aggregate{fmt::format("coalesce(sum({}), 0)", column), kind};
  }
  if (call.name == "AVERAGEOF") {
    if (!is_numeric(kind)) {
      return std::unexpected(
          call_problem(fmt::format("AVERAGEOF needs numbers, and '{}' holds {}", field->display_name, words), call));
    }
    if (kind.tag == FormulaTag::money) {
      return Aggregate{rounded_division(fmt::format("sum({})", column), fmt::format("count({})", column)), kind};
    }
    return Aggregate{fmt::format("avg({})", column), FormulaType{FormulaTag::number}};
  }
  if (kind.tag == FormulaTag::boolean) {
    return std::unexpected(call_problem(
        fmt::format("'{}' is a yes-or-no field, so it has no least or greatest", field->display_name), call));
  }
  return Aggregate{fmt::format("{}({})", call.name == "LEASTOF" ? "min" : "max", column), kind};
}

}  // namespace

Parsed compile_summary(FormulaParser& parser, const FormulaCall& call) {
  const FormulaScope& scope = *parser.around;
  auto relationship = read_summary_name(parser, call, "a relationship");
  if (!relationship) return std::unexpected(std::move(relationship.error()));
  const Reach* reach = find_reach(scope, relationship->name);
  if (reach == nullptr) {
    return std::unexpected(
        formula_problem(fmt::format("there is no relationship called '{}' from '{}'. Join the tables in Schema "
                                    "first, and then a formula can summarise across it.",
                                    relationship->name, scope.table.display_name),
                        relationship->at));
  }
  const FieldDef* field = nullptr;
  if (call.name != "COUNTOF") {
    if (auto comma = expect_symbol(parser, ","); !comma) return std::unexpected(comma.error());
    auto field_name = read_summary_name(parser, call, "a field to summarise");
    if (!field_name) return std::unexpected(std::move(field_name.error()));
    field = find_formula_field(reach->far, field_name->name);
    if (field == nullptr) {
      return std::unexpected(no_such_field_problem(field_name->name, reach->far.display_name, field_name->at));
    }
    if (field->summarises) {
      return std::unexpected(FormulaProblem{
          fmt::format("'{}' on {} summarises other records itself, and {} can only summarise what "
                      "is stored there. Summarise the fields it is worked out from instead.",
                      field->display_name, reach->far.display_name, call.name),
          said("formula.summaryOfSummary",
               {{"field", field->display_name}, {"function", call.name}, {"table", reach->far.display_name}}),
          field_name->at});
    }
  }
  if (auto closed = expect_symbol(parser, ")"); !closed) return std::unexpected(closed.error());

  // A relationship of a table with itself names the far side by an alias, or the join
  // condition would compare the inner table's columns with themselves.
  // The alias is longer than the table's ident, so it can never be that ident.
  const bool to_itself = reach->far.ident == scope.table.ident;
  const std::string far_name = to_itself ? "_far_" + reach->far.ident : reach->far.ident;
  const std::vector<std::string> pairs = qualified_pairs(reach->far_fields, reach->near, far_name, scope.table.ident);
  // A relationship without join fields relates no records, rather than every record.
  const std::string join = pairs.empty() ? std::string("0") : fmt::format("{}", fmt::join(pairs, " AND "));

  auto aggregate = aggregate_of(call, field);
  if (!aggregate) return std::unexpected(std::move(aggregate.error()));

  add_once(parser.summarises, reach->name);
  if (field != nullptr) add_once(parser.reads_far, std::pair{reach->far.ident, field->ident});
  for (const Identifier& near : reach->near) {
    if (near != "_id") add_once(parser.uses, near);
  }
  std::string from = quote_ident(reach->far.ident);
  if (to_itself) from += " AS " + quote_ident(far_name);
  return Fragment{std::nullopt, fmt::format("(SELECT {} FROM {} WHERE {})", aggregate->sql, from, join),
                  aggregate->kind, 8};
}

}  // namespace velk::core::formula
