// Where the stored designs read a field: finds, forms, reports, worksheets, macros and grids.
#pragma once

#include "core/expected.hpp"

#include "core/db/sqlite/connection.hpp"
#include "core/design_store/design_field_uses.hpp"
#include "core/schema/fields/field_usage.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// Fills those six lists of `usage`; reads only.
velk::Expected<void, CoreError> add_design_usage(const Connection& db, const FieldAt& at, FieldUsage& usage);

// A field item reaching the field across a relationship from the form's table, or a related
// panel leading to the field's table that shows the field or sorts on it.
bool form_items_read_field(const std::vector<Item>& items, std::string_view form_table, const FieldAt& at,
                           const RelationshipSides& sides);

}  // namespace velk::core::design_store
