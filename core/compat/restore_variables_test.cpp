// Criteria an older desk sent with a variable's text get the variable back, and the comparison
// the stored find made with it, taken in order: same field first, then any field.
#include "core/compat/restore_variables.hpp"

#include <gtest/gtest.h>

#include "core/design_store/variable_usage.hpp"

namespace velk::core::compat {
namespace restore_variables_test {

Variable variable(std::string ident, std::string name) {
  return Variable{std::move(ident), std::move(name), FieldType{field_type::Integer{}}, std::nullopt};
}
const std::vector<Variable> kVariables{variable("_var_rate", "Rate"), variable("_var_cap", "Cap")};

Criterion shown(std::string field, std::string name) {
  return Criterion{.field = std::move(field), .test = test::Is{Value::text(variable_criterion_text(name))}};
}
Criterion stored(std::string field, std::string ident, Test real) {
  return Criterion{.field = std::move(field),
                   .variable = std::move(ident),
                   .variable_test = std::move(real),
                   .test = test::Is{Value::text("shown")}};
}
Find find_of(std::vector<Criterion> criteria) { return Find{{FindRequest{std::move(criteria), false}}}; }
const std::vector<Criterion>& criteria(const Find& f) { return f.requests[0].criteria; }

const Test kMore = test::MoreThan{Value::text("m")};
const Test kLess = test::LessThan{Value::text("l")};
const Test kAtLeast = test::AtLeast{Value::text("a")};

TEST(RestoreFindVariables, EntriesAreTakenByFieldThenByVariableThenNone) {
  const Find kept = find_of(
      {stored("pay", "_var_rate", kMore), stored("bonus", "_var_rate", kLess), stored("pay", "_var_rate", kAtLeast)});
  Find arrived = find_of({shown("pay", "Rate"), shown("pay", "Rate"), shown("pay", "Rate"), shown("pay", "Rate")});
  restore_find_variables(arrived, &kept, kVariables);
  const auto& c = criteria(arrived);
  for (const Criterion& one : c) EXPECT_EQ(one.variable, "_var_rate");
  EXPECT_EQ(c[0].test, kMore);                               // the first of its field
  EXPECT_EQ(c[1].test, kAtLeast);                            // the second of its field
  EXPECT_EQ(c[2].test, kLess);                               // then another field's, with the same variable
  EXPECT_TRUE(std::holds_alternative<test::Is>(c[3].test));  // none left: stays is
}

TEST(RestoreFindVariables, OnlyTextTestsNamingAVariableAreTaken) {
  struct Case {
    const char* what;
    Criterion sent;
    std::optional<std::string> variable;
  };
  const std::vector<Case> cases{
      {"is_not keeps its test",
       Criterion{.field = "pay", .test = test::IsNot{Value::text(variable_criterion_text("Cap"))}}, "_var_cap"},
      {"contains carries a text", Criterion{.field = "n", .test = test::Contains{variable_criterion_text("Rate")}},
       "_var_rate"},
      {"matches carries a text", Criterion{.field = "n", .test = test::Matches{variable_criterion_text("Cap")}},
       "_var_cap"},
      {"a name the table has not", shown("pay", "Gone"), std::nullopt},
      {"the name without its text", Criterion{.field = "n", .test = test::Is{Value::text("Rate")}}, std::nullopt},
      {"a text of another case",
       Criterion{.field = "n", .test = test::Is{Value::text(variable_criterion_text("rate"))}}, std::nullopt},
      {"between holds no text",
       Criterion{.field = "n", .test = test::Between{Value::text(variable_criterion_text("Rate")), Value::null()}},
       std::nullopt},
      {"a decimal value is no text",
       Criterion{.field = "n", .test = test::Is{Value::decimal(variable_criterion_text("Rate"))}}, std::nullopt},
      {"empty", Criterion{.field = "n", .test = test::Empty{}}, std::nullopt},
  };
  const Find kept = find_of({stored("pay", "_var_cap", kMore)});
  for (const Case& c : cases) {
    Find arrived = find_of({c.sent});
    restore_find_variables(arrived, &kept, kVariables);
    EXPECT_EQ(criteria(arrived)[0].variable, c.variable) << c.what;
    Criterion expected = c.sent;
    expected.variable = c.variable;
    EXPECT_EQ(criteria(arrived)[0].test, expected.test) << c.what << ": only an is takes the stored comparison";
  }
}

TEST(RestoreFindVariables, WithoutAStoredFindTheTestStaysIs) {
  Find arrived = find_of({shown("pay", "Rate")});
  const Find before = arrived;
  restore_find_variables(arrived, nullptr, kVariables);
  EXPECT_EQ(criteria(arrived)[0].variable, "_var_rate");
  EXPECT_EQ(criteria(arrived)[0].test, criteria(before)[0].test);

  // A criterion that arrives with its variable is left alone.
  Find whole = find_of({stored("pay", "_var_rate", kMore)});
  const Find whole_before = whole;
  const Find kept = find_of({stored("pay", "_var_rate", kLess)});
  restore_find_variables(whole, &kept, kVariables);
  EXPECT_EQ(whole, whole_before);
}

}  // namespace restore_variables_test
}  // namespace velk::core::compat
