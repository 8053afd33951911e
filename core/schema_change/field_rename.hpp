// Renaming a field: its display name, and every formula of its table that names it.
#pragma once

#include <string_view>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// Gives the field the trimmed name and rewrites the table's formulas, formula rules and
// highlight conditions that name it, in one transaction.
velk::Expected<void, CoreError> rename_field(const Database& db, std::string_view table, std::string_view field,
                                             std::string_view display_name, const ChangeSettings& settings = {});

}  // namespace velk::core::schema_change
