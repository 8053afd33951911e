// A field's type as a formula type, and the words messages use for each type.
#include "core/schema/formulas/formula_type.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace velk::core::schema {
namespace formula_type_test {

TEST(FormulaType, FollowsTheFieldTypeAndKeepsTheScale) {
  const std::vector<std::pair<FieldType, FormulaType>> cases{
      {field_type::Text{}, {FormulaTag::text}},
      {field_type::Memo{}, {FormulaTag::text}},
      {field_type::Integer{}, {FormulaTag::integer}},
      {field_type::Number{}, {FormulaTag::number}},
      {field_type::Decimal{4, std::nullopt}, {FormulaTag::money, 4}},
      {field_type::Boolean{}, {FormulaTag::boolean}},
      {field_type::Date{}, {FormulaTag::date}},
      {field_type::Time{}, {FormulaTag::time}},
      {field_type::Timestamp{}, {FormulaTag::timestamp}},
  };
  for (const auto& [field, formula] : cases) {
    EXPECT_EQ(formula_type_of(field), formula) << field_type_kind_name(field);
  }
  EXPECT_EQ(describe_formula_type({FormulaTag::money, 2}), "an amount");
  EXPECT_EQ(describe_formula_type({FormulaTag::timestamp}), "a date and time");
}

}  // namespace formula_type_test
}  // namespace velk::core::schema
