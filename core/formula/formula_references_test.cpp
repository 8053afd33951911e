// What a formula names without compiling it: references, renames, summarised relationships,
// formula names, and the variable a missing-field problem meant.
#include "core/formula/formula_references.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formula/formula_meaning.hpp"
#include "core/formula/rename_in_formula.hpp"
#include "core/formula/tokenize.hpp"
#include "core/formula/variable_named_by_problem.hpp"

#include "core/formula/formula_fields_testing.hpp"

namespace velk::core::formula {
namespace formula_references_test {

using testing::formula_field;

FormulaScope customers() {
  FormulaScope scope;
  scope.table.ident = "customers";
  scope.table.display_name = "Customers";
  scope.table.fields = {formula_field("unit_price", "Unit price", field_type::Decimal{2, std::nullopt}),
                        formula_field("qty", "Qty", field_type::Integer{}),
                        formula_field("size", "Größe", field_type::Integer{})};
  TableDef orders;
  orders.ident = "orders";
  orders.display_name = "Orders";
  orders.fields = {formula_field("customer_id", "Customer", field_type::Integer{}),
                   formula_field("amount", "Amount", field_type::Decimal{2, std::nullopt}),
                   formula_field("qty", "Qty", field_type::Integer{})};
  scope.reachable = {Reach{"Orders", orders, {"_id"}, {"customer_id"}},
                     Reach{"Open orders", orders, {"_id"}, {"customer_id"}}};
  return scope;
}

TEST(FormulaReferences, FindsOwnAndFarFieldsByToken) {
  const FormulaScope scope = customers();
  const auto tokens = tokenize_formula("qty * [Unit price] + SUMOF(orders, Qty) - not and(1)");
  ASSERT_TRUE(tokens.has_value());
  const std::vector<FormulaRef> refs = formula_references(*tokens, scope);
  const std::vector<FormulaRef> expected{{"customers", "qty", 0}, {"customers", "unit_price", 2}, {"orders", "qty", 8}};
  EXPECT_EQ(refs, expected);
  EXPECT_EQ(refs_to_field(refs, "customers", "qty"), std::vector<std::size_t>{0});

  EXPECT_TRUE(formula_refers_to("SUMOF(Orders, Amount)", scope, "orders", "amount"));
  EXPECT_FALSE(formula_refers_to("SUMOF(Orders, Amount)", scope, "customers", "qty"));
  EXPECT_FALSE(formula_refers_to("[Qty] & 'open", scope, "customers", "qty"));
  // A summary of an unknown relationship names nothing, and nothing after it is skipped wrongly.
  EXPECT_TRUE(formula_refers_to("SUMOF(Nope, Amount) + Qty", scope, "customers", "qty"));
}

TEST(FormulaReferences, TellsWhichRelationshipsAreSummarised) {
  EXPECT_TRUE(formula_summarises_over("sumof(orders, Amount)", "Orders"));
  EXPECT_TRUE(formula_summarises_over("SUMOF('Open orders', Amount)", "open orders"));
  EXPECT_FALSE(formula_summarises_over("SUMOF(Orders, Amount)", "Open orders"));
  EXPECT_FALSE(formula_summarises_over("UPPER(Orders)", "Orders"));
  EXPECT_FALSE(formula_summarises_over("COUNTOF(Orders", "Other"));
  EXPECT_FALSE(formula_summarises_over("'COUNTOF(Orders)", "Orders"));
}

struct RenameCase {
  std::string formula;
  std::string table;
  std::string field;
  std::string new_name;
  std::optional<std::string> result;
};

TEST(FormulaReferences, RenamesOnlyTheNamingTokens) {
  const FormulaScope scope = customers();
  const std::vector<RenameCase> cases{
      {"[Unit price] * 2", "customers", "unit_price", "Price", "Price * 2"},
      {"[Unit price] * 2", "customers", "unit_price", "Net price", "[Net price] * 2"},
      {"[unit price]+[Unit Price]", "customers", "unit_price", "Total", "Total+Total"},
      {"[Unit price]", "customers", "unit_price", "Year", "[Year]"},
      {"[Unit price]", "customers", "unit_price", "And", "[And]"},
      {"[Unit price]", "customers", "unit_price", "a]b", "[a]]b]"},
      {"größe  *  2 -- kept", "customers", "size", "Maß", "Maß  *  2 -- kept"},
      {"SUMOF(Orders, Amount)", "orders", "amount", "Total", "SUMOF(Orders, Total)"},
      {"SUMOF(Orders, Amount)", "customers", "qty", "Count", std::nullopt},
      {"[Unit price] & '", "customers", "unit_price", "Price", std::nullopt},
      {"'日本' & [Qty]", "customers", "qty", "Menge", "'日本' & Menge"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rename_in_formula(c.formula, scope, c.table, c.field, c.new_name), c.result)
        << c.formula << " -> " << c.new_name;
  }
}

TEST(FormulaReferences, WritesNamesBareOnlyWhenTheyReadBack) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"total", "total"}, {"Sum of", "[Sum of]"}, {"Left", "[Left]"}, {"sumof", "[sumof]"}, {"NOT", "[NOT]"},
      {"", "[]"},         {"_x1", "_x1"},         {"1st", "[1st]"},   {"Größe", "Größe"},   {"a]b", "[a]]b]"},
      {"©x", "[©x]"},     {"x-y", "[x-y]"},
  };
  for (const auto& [name, written] : cases) EXPECT_EQ(quote_formula_name(name), written) << name;
}

TEST(FormulaReferences, FindsTheVariableAMissingFieldMeant) {
  const std::vector<std::string> variables{"Discount", "rate "};
  const Said missing{"formula.noSuchField", {{"field", "Rate"}, {"table", "Sales"}}};
  EXPECT_EQ(variable_named_by_problem(missing, variables), std::optional<std::size_t>(1));
  const Said carried{"rules.badTest", {{"whyKey", "formula.noSuchField"}, {"why.field", " DISCOUNT"}}};
  EXPECT_EQ(variable_named_by_problem(carried, variables), std::optional<std::size_t>(0));
  const Said other{"formula.workedOut", {{"field", "Rate"}}};
  EXPECT_EQ(variable_named_by_problem(other, variables), std::nullopt);
  const Said no_param{"rules.badTest", {{"whyKey", "formula.noSuchField"}}};
  EXPECT_EQ(variable_named_by_problem(no_param, variables), std::nullopt);
  EXPECT_EQ(variable_named_by_problem(Said{"formula.noSuchField", {{"field", "Nope"}}}, variables), std::nullopt);
}

// Field types are compared with == inside whole records or EXPECT_TRUE: the value layer still has
// a second record named FieldType, and GoogleTest's comparer of two FieldTypes would be one symbol
// shared by both.
TEST(FormulaMeaning, AnswersTypeUsesAndSummaries) {
  const FormulaScope scope = customers();
  const auto price = check_formula("[Unit price] * 2 + [unit price]", scope);
  ASSERT_TRUE(price.has_value());
  EXPECT_EQ(*price, (FormulaMeaning{field_type::Decimal{2, std::nullopt}, "an amount", {"unit_price"}, {}}));

  const auto count = check_formula("COUNTOF(Orders)", scope);
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(*count, (FormulaMeaning{field_type::Integer{}, "a whole number", {}, {"Orders"}}));

  const auto nope = check_formula("[Nope]", scope);
  ASSERT_FALSE(nope.has_value());
  const command_error::Invalid expected{"there is no field called 'Nope' in 'Customers'",
                                        Said{"formula.noSuchField", {{"field", "Nope"}, {"table", "Customers"}}},
                                        std::nullopt};
  EXPECT_EQ(nope.error(), CommandError{expected});

  EXPECT_TRUE(field_type_of_formula(FormulaType{FormulaTag::text}) == FieldType(field_type::Text{}));
  EXPECT_TRUE(field_type_of_formula(FormulaType{FormulaTag::time}) == FieldType(field_type::Time{}));
}

}  // namespace formula_references_test
}  // namespace velk::core::formula
