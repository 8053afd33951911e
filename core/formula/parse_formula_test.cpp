// Compiling single terms: literals, fields, unary operators, brackets, and the syntax problems.
#include "core/formula/parse_formula.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formula/formula_limits.hpp"

namespace velk::core::formula {
namespace parse_formula_test {

FieldDef field(std::string ident, std::string display, FieldType type, bool worked_out = false) {
  FieldDef f;
  f.ident = std::move(ident);
  f.display_name = std::move(display);
  f.field_type = type;
  if (worked_out) {
    f.calculated = true;
    f.formula = "[Qty] * [Price]";
  }
  return f;
}

FormulaScope order_lines() {
  FormulaScope scope;
  scope.table.ident = "order_lines";
  scope.table.display_name = "Order lines";
  scope.table.fields = {
      field("price", "Unit cost", field_type::Number{}),
      field("qty", "Qty", field_type::Integer{}),
      field("name", "Name", field_type::Text{}),
      field("paid", "Paid", field_type::Boolean{}),
      field("total", "Total", field_type::Decimal{2, std::nullopt}, true),
      field("amount", "Amount", field_type::Decimal{2, std::nullopt}),
      field("list_price", "Price", field_type::Decimal{3, std::nullopt}),
      field("flag", "true", field_type::Boolean{}),
      field("odd", "a]b", field_type::Memo{}),
      field("size", "Größe", field_type::Integer{}),
      field("when", "When", field_type::Timestamp{}),
  };
  return scope;
}

struct CompileCase {
  std::string formula;
  std::string sql;
  FormulaType kind;
  std::vector<Identifier> uses;
};

TEST(ParseFormula, CompilesTermsToTypedSql) {
  const FormulaScope scope = order_lines();
  const FormulaType integer{FormulaTag::integer};
  const FormulaType number{FormulaTag::number};
  const FormulaType text{FormulaTag::text};
  const FormulaType boolean{FormulaTag::boolean};
  const FormulaType money2{FormulaTag::money, 2};
  const std::vector<CompileCase> cases{
      {"'It''s'", "'It''s'", text, {}},
      {"\"say \"\"hi\"\" it's\"", "'say \"hi\" it''s'", text, {}},
      {"12.", "12", integer, {}},
      {"0.050", "0.050", number, {}},
      {"0.05", "0.05", number, {}},
      {"12.50", "12.50", number, {}},
      {"9223372036854775807", "9223372036854775807", integer, {}},
      {"9223372036854775808.0", "9223372036854775808.0", number, {}},
      {"TRUE", "1", boolean, {}},
      {"[true]", "1", boolean, {}},
      {"False", "0", boolean, {}},
      {"[Qty]", "\"qty\"", integer, {"qty"}},
      {"QTY", "\"qty\"", integer, {"qty"}},
      // A display name that matches wins over another field's ident.
      {"price", "\"list_price\"", FormulaType{FormulaTag::money, 3}, {"list_price"}},
      {"[unit COST]", "\"price\"", number, {"price"}},
      // A field displayed as true is reached only through its ident.
      {"flag", "\"flag\"", boolean, {"flag"}},
      {"[a]]b]", "\"odd\"", text, {"odd"}},
      {"größe", "\"size\"", integer, {"size"}},
      {"When", "\"when\"", FormulaType{FormulaTag::timestamp}, {"when"}},
      {"-3", "-(3)", integer, {}},
      {"--3", "-(-(3))", integer, {}},
      {"-0.5", "-(0.5)", number, {}},
      {"-[Price]",
       "(CASE WHEN typeof(-(\"list_price\")) = 'integer' THEN -(\"list_price\") END)",
       FormulaType{FormulaTag::money, 3},
       {"list_price"}},
      {"-[Unit cost]", "-(\"price\")", number, {"price"}},
      // A whole-number result that may leave the 64-bit range becomes null instead of a real.
      {"-[Qty]", "(CASE WHEN typeof(-(\"qty\")) = 'integer' THEN -(\"qty\") END)", integer, {"qty"}},
      {"-amount", "(CASE WHEN typeof(-(\"amount\")) = 'integer' THEN -(\"amount\") END)", money2, {"amount"}},
      {"not [Paid]", "NOT (\"paid\")", boolean, {"paid"}},
      {"NOT not true", "NOT (NOT (1))", boolean, {}},
      {"((2))", "((2))", integer, {}},
      // Brackets drop the written number, so its minus is guarded like a field's.
      {"(-(2))", "(CASE WHEN typeof((-((2)))) = 'integer' THEN (-((2))) END)", integer, {}},
      {"  'x'  ", "'x'", text, {}},
  };
  for (const auto& c : cases) {
    const auto compiled = parse_formula(c.formula, scope);
    ASSERT_TRUE(compiled.has_value()) << c.formula << ": " << compiled.error().message;
    EXPECT_EQ(compiled->sql, c.sql) << c.formula;
    EXPECT_EQ(compiled->kind, c.kind) << c.formula;
    EXPECT_EQ(compiled->uses, c.uses) << c.formula;
    EXPECT_TRUE(compiled->summarises.empty()) << c.formula;
  }
}

struct ProblemCase {
  std::string formula;
  std::string message;
  std::size_t at;
  std::optional<Said> said;
};

TEST(ParseFormula, RefusesWithOneProblem) {
  const FormulaScope scope = order_lines();
  const std::vector<ProblemCase> cases{
      {"", "the formula stops before it says anything", 0, std::nullopt},
      {" \n\t", "the formula stops before it says anything", 0, std::nullopt},
      {"(", "the formula stops before it says anything", 0, std::nullopt},
      {"1 +", "the formula stops before it says anything", 2, std::nullopt},
      {"- -", "the formula stops before it says anything", 2, std::nullopt},
      {"[Unit cost] [Qty]", "I did not expect 'Qty' here", 12, std::nullopt},
      {"1 2.5", "I did not expect '25e-1' here", 2, std::nullopt},
      {"'a' 'b'", "I did not expect '\"b\"' here", 4, std::nullopt},
      {"(1))", "I did not expect ')' here", 3, std::nullopt},
      {"9223372036854775808", "that number is too big to hold as a whole number", 0, std::nullopt},
      {"-9223372036854775808", "that number is too big to hold as a whole number", 1, std::nullopt},
      {"(1", "this needs a ')' after it", 1, std::nullopt},
      {"(1 2", "I expected ')' and found '2e-0'", 3, std::nullopt},
      {"(1 , 2)", "I expected ')' and found ','", 3, std::nullopt},
      {")", "a formula cannot start with ')'", 0, std::nullopt},
      {"* 2", "a formula cannot start with '*'", 0, std::nullopt},
      {"-'a'", "'-' needs a number, and this is text", 0, std::nullopt},
      {"1 + - [Paid]", "'-' needs a number, and this is yes or no", 4, std::nullopt},
      {"-When", "'-' needs a number, and this is a date and time", 0, std::nullopt},
      {"not 1", "'not' needs a yes-or-no test, and this is a whole number", 0, std::nullopt},
      {"NOT [Name]", "'not' needs a yes-or-no test, and this is text", 0, std::nullopt},
      {"not -amount", "'not' needs a yes-or-no test, and this is an amount", 0, std::nullopt},
      {"[Nope]", "there is no field called 'Nope' in 'Order lines'", 0,
       Said{"formula.noSuchField", {{"field", "Nope"}, {"table", "Order lines"}}}},
      // Only ASCII letters match in any case.
      {"GRÖßE", "there is no field called 'GRÖßE' in 'Order lines'", 0,
       Said{"formula.noSuchField", {{"field", "GRÖßE"}, {"table", "Order lines"}}}},
      {"- [Total]",
       "'Total' is worked out from other fields, so a formula cannot use it. Write out what it "
       "says instead.",
       2, Said{"formula.workedOut", {{"field", "Total"}}}},
      // Tokenizing problems come back unchanged.
      {"'abc", "this piece of text has no closing quote", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto compiled = parse_formula(c.formula, scope);
    ASSERT_FALSE(compiled.has_value()) << c.formula;
    EXPECT_EQ(compiled.error().message, c.message) << c.formula;
    EXPECT_EQ(compiled.error().at, c.at) << c.formula;
    EXPECT_EQ(compiled.error().said, c.said) << c.formula;
  }
}

TEST(ParseFormula, ReadsWorkedOutFieldsOnlyWhenTheScopeAllows) {
  FormulaScope scope = order_lines();
  EXPECT_FALSE(parse_formula("[Total]", scope).has_value());
  scope.reads_worked_out = true;
  const auto compiled = parse_formula("[Total]", scope);
  ASSERT_TRUE(compiled.has_value());
  EXPECT_EQ(compiled->sql, "\"total\"");
  EXPECT_EQ(compiled->kind, (FormulaType{FormulaTag::money, 2}));
}

TEST(ParseFormula, RefusesNestingBeyondTheDepthLimit) {
  const FormulaScope scope = order_lines();
  const std::string message = "this formula nests too deeply: a formula can go at most 100 levels deep";
  const std::size_t n = max_formula_depth - 1;

  EXPECT_TRUE(parse_formula(std::string(n, '(') + "1" + std::string(n, ')'), scope).has_value());
  const auto brackets = parse_formula(std::string(n + 1, '(') + "1" + std::string(n + 1, ')'), scope);
  ASSERT_FALSE(brackets.has_value());
  EXPECT_EQ(brackets.error().message, message);
  EXPECT_EQ(brackets.error().at, n + 1);

  EXPECT_TRUE(parse_formula(std::string(n, '-') + "1", scope).has_value());
  const auto minus = parse_formula(std::string(n + 1, '-') + "1", scope);
  ASSERT_FALSE(minus.has_value());
  EXPECT_EQ(minus.error().message, message);

  // As deep as the length limit allows: refused, not a stack overflow.
  const auto deepest = parse_formula(std::string(max_formula_length, '('), scope);
  ASSERT_FALSE(deepest.has_value());
  EXPECT_EQ(deepest.error().message, message);
  EXPECT_EQ(deepest.error().at, max_formula_depth);
}

}  // namespace parse_formula_test
}  // namespace velk::core::formula
