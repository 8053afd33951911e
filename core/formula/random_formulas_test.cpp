// A fixed-seed sample of random formulas through the fuzz target's check: each fails with a
// formula message or compiles to exactly one SQLite expression.
#include <gtest/gtest.h>

#include "fuzz/formula_check.hpp"

namespace velk::core {
namespace {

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

}  // namespace
}  // namespace velk::core
