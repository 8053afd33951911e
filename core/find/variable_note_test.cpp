// Removing the stand-in criteria of variable tests from a returned find.
#include "core/find/variable_note.hpp"

#include <gtest/gtest.h>

#include <string>

namespace velk::core::find {
namespace variable_note_test {

Criterion note() { return Criterion{"f1", {}, {}, {}, test::Is{Value::text(std::string(variable_note_text))}}; }

Criterion plain(std::string field) { return Criterion{std::move(field), {}, {}, {}, test::Empty{}}; }

TEST(RemoveVariableNote, OnlyTheExactStandInGoes) {
  Criterion via = note();
  via.via = "Orders";
  Criterion named = note();
  named.variable = "_var_x";
  Criterion spaced = note();
  spaced.test = test::Is{Value::text(std::string(variable_note_text) + " ")};
  Criterion other_test = note();
  other_test.test = test::IsNot{Value::text(std::string(variable_note_text))};
  Criterion with_real_test = note();
  with_real_test.variable_test = test::NotEmpty{};  // the stored real test is not looked at

  std::vector<Criterion> criteria{plain("a"), note(), via, named, spaced, other_test, with_real_test, plain("b")};
  remove_variable_note(criteria);
  EXPECT_EQ(criteria, (std::vector<Criterion>{plain("a"), via, named, spaced, other_test, plain("b")}));
}

TEST(RemoveVariableNote, OnlyCriterionLeavesNone) {
  std::vector<Criterion> criteria{note()};
  remove_variable_note(criteria);
  EXPECT_TRUE(criteria.empty());
}

}  // namespace variable_note_test
}  // namespace velk::core::find
