// The mappings between a field's type and the type its value has inside a formula.
#include "core/schema/formulas/formula_type.hpp"

#include "core/value/overload.hpp"

namespace velk::core::schema {

FormulaType formula_type_of(const FieldType& type) {
  return std::visit(Overload{
                        [](const field_type::Text&) { return FormulaType{FormulaTag::text}; },
                        [](const field_type::Memo&) { return FormulaType{FormulaTag::text}; },
                        [](const field_type::Integer&) { return FormulaType{FormulaTag::integer}; },
                        [](const field_type::Number&) { return FormulaType{FormulaTag::number}; },
                        [](const field_type::Decimal& d) { return FormulaType{FormulaTag::money, d.scale}; },
                        [](const field_type::Boolean&) { return FormulaType{FormulaTag::boolean}; },
                        [](const field_type::Date&) { return FormulaType{FormulaTag::date}; },
                        [](const field_type::Time&) { return FormulaType{FormulaTag::time}; },
                        [](const field_type::Timestamp&) { return FormulaType{FormulaTag::timestamp}; },
                    },
                    type);
}

FieldType field_type_of_formula(FormulaType type) {
  switch (type.tag) {
    case FormulaTag::text: return field_type::Text{};
    case FormulaTag::integer: return field_type::Integer{};
    case FormulaTag::number: return field_type::Number{};
    case FormulaTag::money: return field_type::Decimal{type.scale, std::nullopt};
    case FormulaTag::boolean: return field_type::Boolean{};
    case FormulaTag::date: return field_type::Date{};
    case FormulaTag::time: return field_type::Time{};
    case FormulaTag::timestamp: return field_type::Timestamp{};
  }
  return field_type::Text{};
}

}  // namespace velk::core::schema
