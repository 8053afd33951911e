// Carrying a dropped field or table through the stored designs and the list rules that name it.
#pragma once

#include <optional>
#include <string_view>

#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::design_store {

// Inside the drop's run: finds, reports and queries that depend on the field are deleted; forms,
// certificate reports and macros lose the parts that use it; highlights of the table's other
// fields that read it go; row filters that read it become 'false'. `before` still holds the field.
velk::Expected<void, CoreError> drop_field_from_designs(ChangeRun& run, const TableDef& before, std::string_view field);

// Reports and queries kept for the dropped table are deleted with it.
velk::Expected<void, CoreError> drop_table_designs(ChangeRun& run, std::string_view table);

}  // namespace velk::core::design_store
