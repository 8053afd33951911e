// Checking that every design a list of steps names is there: forms, grids, saved finds,
// reports, saved queries, relationships, macros and tables.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/macro/step.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// `form_being_saved` counts as present before it is stored. Lists are read anew for each step
// that needs one; the first refusal or failed read ends the check.
velk::Expected<void, CoreError> check_steps(const Connection& db, std::string_view table, const TableDef& def,
                                            std::string_view label, std::span<const Step> steps,
                                            const std::optional<std::string>& form_being_saved);

}  // namespace velk::core::design_store
