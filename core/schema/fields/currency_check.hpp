// The stored form of a requested field type, and the checks of a currency's settings.
#pragma once

#include <string_view>

#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/fields/field_type.hpp"

namespace velk::core::schema {

// A decimal's currency symbol loses the white space around it; every other type is unchanged.
FieldType tidy_field_type(FieldType type);

// Refuses a currency whose symbol is empty, too long or reads as part of an amount, or that
// shows too many places. `name` is the field (or variable) that gets the type.
velk::Expected<void, CoreError> check_currency(const Currency& currency, std::string_view name);

// check_currency for a decimal type with a currency; nothing for every other type.
velk::Expected<void, CoreError> check_type_currency(const FieldType& type, std::string_view name);

}  // namespace velk::core::schema
