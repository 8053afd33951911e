// Creating a user table from its definition.
#pragma once

#include "core/expected.hpp"

#include "core/db/files/database.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::schema_change {

// The table, its catalog rows and the grants of roles that are not administrators, in one
// transaction: a refused or failed creation leaves nothing behind.
velk::Expected<void, CoreError> add_table(const Database& db, const TableDef& table,
                                          const ChangeSettings& settings = {});

}  // namespace velk::core::schema_change
