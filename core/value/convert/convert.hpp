// Converting a value into the form a field's column stores, and reading the column back.
#pragma once

#include <string_view>

#include "core/expected.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/sql_value.hpp"
#include "core/value/value.hpp"
#include "core/value/convert/value_error.hpp"

namespace velk::core::value {

// The stored form of `value` in a field of `type`, or the refusal naming `field` (the field's
// display name). Nothing is rounded, truncated or trimmed into fitting.
velk::Expected<SqlValue, ValueError> convert_value(const Value& value, const FieldType& type, std::string_view field);

// As convert_value, but a blank text for a text or memo field stores NULL.
velk::Expected<SqlValue, ValueError> convert_value_or_blank(const Value& value, const FieldType& type,
                                                            std::string_view field);

// A column's stored value as a value of the field's kind; another storage class than the
// field's is read in its debug form ("Integer(5)") rather than refused.
Value value_from_column(const FieldType& type, const SqlValue& column);
// The same value, taking a stored text over where it is valid UTF-8 instead of copying it.
Value value_from_column(const FieldType& type, SqlValue&& column);

// The debug form of a stored value: Integer(5), Real(1.5), Blob([1, 2, 3]).
std::string sql_value_debug_text(const SqlValue& column);

}  // namespace velk::core::value
