// A kept find carried over to a field's new type, or nothing when it cannot follow.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/find/find.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/fields/field_type.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::design_store {

// The find (in its stored form) with the values of its criteria on `field` held as the new type:
// a criterion comparing with a variable must still be allowed to; `is` and the other comparisons
// carry their values over, and a null value or one the type cannot hold stops the find; text
// tests and empty tests stay. The result must still work on `after` as a kept find, else nothing.
std::optional<Find> retype_find(const Find& find, std::string_view field, std::span<const Variable> variables,
                                const FieldType& to, const TableDef& after);

}  // namespace velk::core::design_store
