// A fixed-seed sample of random formulas through the fuzz target's check: each fails with a
// formula message or compiles to exactly one SQLite expression.
#include <gtest/gtest.h>

#include "fuzz/formula_check.hpp"

namespace velk::core::formula {
namespace random_formulas_test {

TEST(RandomFormulas, EachFailsWithAMessageOrIsOneSqlExpression) {
  fuzz::FormulaSqlCheck check;
  ASSERT_TRUE(check.ready());
  fuzz::RandomFormulas formulas(20261215);
  constexpr int sample = 10000;
  for (int i = 0; i < sample; ++i) {
    const std::string formula = formulas.next();
    const std::string bad = check.check(formula);
    ASSERT_TRUE(bad.empty()) << "formula: " << formula << "\n" << bad;
  }
  // Enough of the sample must compile for the SQL side to be exercised at all.
  EXPECT_GT(check.compiled(), static_cast<std::size_t>(sample / 20));
}

// Formulas at the bounds of nesting and length: each is refused with a message or stays within
// what SQLite can prepare, whatever form repeats or deepens its SQL.
TEST(RandomFormulas, DeepFormsStayWithinWhatSqliteTakes) {
  fuzz::FormulaSqlCheck check;
  ASSERT_TRUE(check.ready());
  const auto nest = [](std::string_view open, std::string_view inner, std::string_view close, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += open;
    out += inner;
    for (int i = 0; i < n; ++i) out += close;
    return out;
  };
  const auto chain = [](std::string_view first, std::string_view step, int n) {
    std::string out(first);
    for (int i = 0; i < n; ++i) out += step;
    return out;
  };
  const std::vector<std::string> formulas{
      nest("-", "[M]", "", 99),
      nest("(", "[M]", ")", 99),
      nest("not ", "b", "", 99),
      nest("ABS(", "[M]", ")", 98),
      nest("ROUND(", "[M4]", ", 1)", 98),
      nest("IF(b, ", "[M]", ", [M4])", 98),
      nest("MIN(", "[D]", ", 'x')", 98),
      nest("TEXT(", "[M4]", ")", 98),
      nest("RIGHT(", "a", ", N)", 98),
      nest("(", "[M] * 1.075", " * 1.075)", 98),
      nest("LENGTH(TEXT(", "x", ")) + 0.5", 49),
      chain("N", " + N", 499),
      chain("[M]", " + [M4]", 499),
      chain("[D]", " + 1", 499),
      chain("a", " & x", 499),
      chain("b", " and b", 499),
      chain("1 = 1", " or b", 499),
      nest("(", chain("N", " * N", 4), ") * N", 98),
      nest("IF(b, ", chain("[M]", " + [M]", 4), ", [M])", 98),
      nest("COUNTOF(Far) + (", "COUNTOF(Self)", ")", 98),
      // Zero characters in a text are written apart; thousands of them must not nest deeply.
      "'" + std::string(4000, '\0') + "x" + std::string(4000, '\0') + "' & a",
  };
  for (const std::string& formula : formulas) {
    const std::string bad = check.check(formula);
    EXPECT_TRUE(bad.empty()) << formula.substr(0, 80) << "...\n" << bad.substr(0, 300);
  }
  // Most of them are within bounds and compile; the forms that repeat an operand grow too much.
  EXPECT_GE(check.compiled(), 12u);
}

}  // namespace random_formulas_test
}  // namespace velk::core::formula
