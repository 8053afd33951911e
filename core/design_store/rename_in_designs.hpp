// Carrying a field's new name into the formulas other designs keep: other tables' worked-out
// fields, and the steps of the table's buttons, certificate reports and macros.
#pragma once

#include <string_view>

#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::design_store {

// Runs before the new display name is stored, so every formula resolves against the old names.
velk::Expected<void, CoreError> rename_field_in_designs(ChangeRun& run, const TableDef& before, std::string_view field,
                                                        std::string_view new_name);

}  // namespace velk::core::design_store
