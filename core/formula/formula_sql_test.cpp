// The SQL that operators, calls and summaries write, where its exact form matters: amounts kept
// as scaled whole numbers, the integer guard, and the correlated subquery of a summary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/formula/formula_limits.hpp"
#include "core/formula/parse_formula.hpp"

#include "core/formula/formula_fields_testing.hpp"

namespace velk::core::formula {
namespace formula_sql_test {

using testing::formula_field;

FormulaScope sales() {
  FormulaScope scope;
  scope.table.ident = "sales";
  scope.table.display_name = "Sales";
  scope.table.fields = {
      formula_field("price", "Price", field_type::Decimal{2, std::nullopt}),
      formula_field("total", "Total", field_type::Decimal{4, std::nullopt}),
      formula_field("qty", "Qty", field_type::Integer{}),
      formula_field("rate", "Rate", field_type::Number{}),
      formula_field("due", "Due", field_type::Date{}),
      formula_field("name", "Name", field_type::Text{}),
      formula_field("region", "Region", field_type::Text{}),
      formula_field("boss", "Boss", field_type::Integer{}),
  };
  TableDef lines;
  lines.ident = "lines";
  lines.display_name = "Lines";
  lines.fields = {formula_field("sale_id", "Sale", field_type::Integer{}),
                  formula_field("region", "Region", field_type::Text{}),
                  formula_field("amount", "Amount", field_type::Decimal{2, std::nullopt})};
  scope.reachable = {Reach{"Lines", lines, {"_id"}, {"sale_id"}},
                     Reach{"Local", lines, {"_id", "region"}, {"sale_id", "region"}},
                     Reach{"Staff", scope.table, {"_id"}, {"boss"}}, Reach{"Loose", lines, {}, {}}};
  return scope;
}

std::string guarded(const std::string& x) { return "(CASE WHEN typeof(" + x + ") = 'integer' THEN " + x + " END)"; }

struct SqlCase {
  std::string formula;
  std::string sql;
};

TEST(FormulaSql, WritesAmountsAndGuardsAsScaledWholeNumbers) {
  const FormulaScope scope = sales();
  const std::string rate =
      "((\"price\" * 1075) * 2 + (CASE WHEN ((\"price\" * 1075) < 0) <> "
      "(1000 < 0) THEN -1 ELSE 1 END) * 1000) / (1000 * 2))";
  const std::vector<SqlCase> cases{
      // The amount stands first whichever side it was written on.
      {"[Price] * 2", guarded("(\"price\" * 2)")},
      {"2 * [Price]", guarded("(\"price\" * 2)")},
      {"[Price] * 1.075", guarded("(" + rate)},
      {"[Price] = 1.5", "(\"price\" = 150)"},
      {"[Total] + [Price]", guarded("(\"total\" + (\"price\" * 100))")},
      {"[Qty] + 1", guarded("(\"qty\" + 1)")},
      {"[Rate] + 1", "(\"rate\" + 1)"},
      {"[Qty] / 2", "((\"qty\" * 1.0) / 2)"},
      {"[Qty] / [Price]", "((\"qty\" * 100 * 1.0) / \"price\")"},
      {"[Due] + 30",
       "(CASE WHEN date(\"due\", (30) || ' days') BETWEEN '0000-01-01' AND '9999-12-31' THEN "
       "date(\"due\", (30) || ' days') END)"},
      {"[Due] - [Qty]",
       "(CASE WHEN date(\"due\", (-(\"qty\")) || ' days') BETWEEN '0000-01-01' AND '9999-12-31' "
       "THEN date(\"due\", (-(\"qty\")) || ' days') END)"},
      {"[Qty] != 1", "(\"qty\" <> 1)"},
      {"true and not false", "(1 AND NOT (0))"},
      {"ROUND([Rate])", "round(\"rate\", 0)"},
      {"ROUND([Price], 2)", "\"price\""},
      {"YEAR([Due])", "CAST(strftime('%Y', \"due\") AS INTEGER)"},
      {"ISBLANK([Qty])", "(\"qty\" IS NULL)"},
      {"'a' & 'b'", "(coalesce('a', '') || coalesce('b', ''))"},
      // A zero character would end SQLite's reading of the literal, so it is written apart.
      {std::string("'a\0b'", 5), "('a' || (char(0) || 'b'))"},
      {std::string("'\0'", 3), "char(0)"},
  };
  for (const auto& c : cases) {
    const auto compiled = parse_formula(c.formula, scope);
    ASSERT_TRUE(compiled.has_value()) << c.formula << ": " << compiled.error().message;
    EXPECT_EQ(compiled->sql, c.sql) << c.formula;
  }
}

TEST(FormulaSql, SummarisesThroughACorrelatedSubquery) {
  const FormulaScope scope = sales();
  const std::vector<SqlCase> cases{
      {"COUNTOF(Lines)", "(SELECT count(*) FROM \"lines\" WHERE \"lines\".\"sale_id\" = \"sales\".\"_id\")"},
      {"SUMOF(Lines, Amount)",
       "(SELECT coalesce(sum(\"amount\"), 0) FROM \"lines\" WHERE \"lines\".\"sale_id\" = "
       "\"sales\".\"_id\")"},
      {"COUNTOF(Local)",
       "(SELECT count(*) FROM \"lines\" WHERE \"lines\".\"sale_id\" = \"sales\".\"_id\" AND "
       "\"lines\".\"region\" = \"sales\".\"region\")"},
      // A table related to itself: the far side is aliased, or the condition would compare the
      // inner table's columns with themselves.
      {"COUNTOF(Staff)",
       "(SELECT count(*) FROM \"sales\" AS \"_far_sales\" WHERE \"_far_sales\".\"boss\" = "
       "\"sales\".\"_id\")"},
      // Without join fields no record is related.
      {"COUNTOF(Loose)", "(SELECT count(*) FROM \"lines\" WHERE 0)"},
  };
  for (const auto& c : cases) {
    const auto compiled = parse_formula(c.formula, scope);
    ASSERT_TRUE(compiled.has_value()) << c.formula << ": " << compiled.error().message;
    EXPECT_EQ(compiled->sql, c.sql) << c.formula;
  }
  const auto local = parse_formula("COUNTOF(Local) + COUNTOF(local)", scope);
  ASSERT_TRUE(local.has_value());
  EXPECT_EQ(local->uses, std::vector<Identifier>{"region"});
  EXPECT_EQ(local->summarises, std::vector<std::string>{"Local"});
}

TEST(FormulaSql, RefusesWhatCannotBeWorkedOutExactly) {
  FormulaScope scope = sales();
  scope.table.fields.push_back(formula_field("fine", "Fine", field_type::Decimal{30, std::nullopt}));
  const std::string too_precise =
      "that needs more than 18 decimal places or 19 digits, more than a formula can work out "
      "exactly";
  for (const std::string formula : {"[Price] * 1.0000000000000000001", "[Price] * 12345678901234567890.5",
                                    "[Fine] + [Price]", "[Fine] & ''", "[Price] / 0.0000000000000000001"}) {
    const auto compiled = parse_formula(formula, scope);
    ASSERT_FALSE(compiled.has_value()) << formula << " gave " << compiled->sql;
    EXPECT_EQ(compiled.error().message, too_precise) << formula;
  }
  // Comparing with a written number that is not exact at the amount's scale is refused too.
  EXPECT_FALSE(parse_formula("[Price] = 123456789012345678901", scope).has_value());
}

TEST(FormulaSql, BoundsTheSqlThatRepeatedFormsGrow) {
  const FormulaScope scope = sales();
  // Each RIGHT writes its text twice, so forty of them would double the SQL forty times.
  std::string formula = "[Name]";
  for (int i = 0; i < 40; ++i) formula = "RIGHT(" + formula + ", 1)";
  const auto compiled = parse_formula(formula, scope);
  ASSERT_FALSE(compiled.has_value());
  EXPECT_EQ(compiled.error().message,
            "this formula is too long to work out: what it says grows too large once written out");
  // A long flat chain stays within SQLite's expression depth.
  std::string chain = "[Qty]";
  for (std::size_t i = 0; i < max_formula_sql_depth + 5; ++i) chain += "+1";
  const auto deep = parse_formula(chain, scope);
  ASSERT_FALSE(deep.has_value());
  EXPECT_EQ(deep.error().message, "this formula is too long to work out: it chains more than 500 steps");
}

}  // namespace formula_sql_test
}  // namespace velk::core::formula
