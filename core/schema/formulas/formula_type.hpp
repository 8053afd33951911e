// FormulaType: the type of a compiled piece of a formula, the words messages use for it, and
// how it maps to and from field types.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/value/fields/field_type.hpp"

namespace velk::core::schema {

// The tags stand in this fixed order; every table indexed by a tag follows it.
enum class FormulaTag : std::uint8_t { text, integer, number, money, boolean, date, time, timestamp };

struct FormulaType {
  FormulaTag tag = FormulaTag::text;
  std::uint8_t scale = 0;  // decimal places; only money uses it
  bool operator==(const FormulaType&) const = default;
};

inline constexpr std::array<std::string_view, 8> formula_type_words{
    "text", "a whole number", "a number", "an amount", "yes or no", "a date", "a time", "a date and time"};

inline std::string_view describe_formula_type(FormulaType type) {
  return formula_type_words[static_cast<std::size_t>(type.tag)];
}

// What a field of that type is inside a formula; amounts keep their scale.
FormulaType formula_type_of(const FieldType& type);

// The field type a result of that type is stored as: text without a maximum length, amounts as
// decimals of their scale without a currency.
FieldType field_type_of_formula(FormulaType type);

}  // namespace velk::core::schema
