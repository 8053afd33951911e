// Which other formulas and rules of a table stop compiling when one field changes.
#pragma once

#include <string_view>
#include <vector>

#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/fields/change_use.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// A copy of the definition holding only the fields that are not worked out, in their order.
TableDef table_without_worked_out(const TableDef& table);

// Every other field whose formula, or one of whose must-be-true rules, compiles against
// `current` and no longer against `changed`, in field order; at most one rule use per field.
// Worked-out fields are left out of both scopes, so nothing that reads one is listed.
velk::Expected<std::vector<ChangeUse>, CoreError> broken_formulas_and_rules(const ChangeSettings& settings,
                                                                            const TableDef& current,
                                                                            const TableDef& changed,
                                                                            std::string_view field);

}  // namespace velk::core::schema_change
