// Carrying a value leniently into a field of another type: the value it becomes, or nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/value/fields/field_kind.hpp"
#include "core/value/value.hpp"

namespace velk::core::value {

// The value of the field's kind that `value` becomes there, the null value for null, or none
// when it cannot be carried. Never refuses with an error.
std::optional<Value> fit_value(const Value& value, const FieldType& type);

// An amount as people write it in a currency field ($1,234.50, (12.00), -$5) as a plain decimal
// text ("-1234.50"), or none. Only the currency's symbol is read.
std::optional<std::string> read_currency_text(std::string_view text, const Currency& currency);

}  // namespace velk::core::value
