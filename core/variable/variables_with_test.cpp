// Replacing one variable of a list by its saved form.
#include "core/variable/variables_with.hpp"

#include <gtest/gtest.h>

namespace velk::core::variable {
namespace variables_with_test {

TEST(VariablesWith, ReplacesByIdentAndNeverAdds) {
  const std::vector<Variable> vars{{"_var_a", "A", field_type::Text{}, {}}, {"_var_b", "B", field_type::Integer{}, {}}};
  const Variable saved{"_var_b", "Bee", field_type::Number{}, Value::number(1.5)};
  EXPECT_EQ(variables_with(vars, saved), (std::vector<Variable>{vars[0], saved}));
  const Variable fresh{"_var_c", "C", field_type::Text{}, {}};
  EXPECT_EQ(variables_with(vars, fresh), vars);
}

}  // namespace variables_with_test
}  // namespace velk::core::variable
