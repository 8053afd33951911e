// What a field type holds, in words and as a message, and whether two types store alike.
#pragma once

#include <string>

#include "core/value/fields/field_type.hpp"
#include "core/value/said/said.hpp"

namespace velk::core::schema {

std::string type_plural(const FieldType& type);
Said holds_said(const FieldType& type);

// Whether a change between the types leaves every stored value as it is (a decimal's currency
// is only display).
bool same_storage(const FieldType& a, const FieldType& b);

}  // namespace velk::core::schema
