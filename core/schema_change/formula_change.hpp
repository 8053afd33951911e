// Analysing a field that becomes worked out by a formula, or gets a new one.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema_change/change_plan.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// Compiles the formula with the field readable as a stored one and checks, in order: the
// formula reading the field itself, places that would not stand the change, what a summary
// makes impossible, and the records. The first finding blocks; a formula that does not compile
// is the error. Writes nothing.
velk::Expected<ChangePlan, CoreError> analyse_change(const Connection& db, const ChangeSettings& settings,
                                                     TableDef table, const FieldDef& field, std::string formula,
                                                     TypeChange change);

// The relationships joining on the field, by name regardless of case.
velk::Expected<std::vector<std::string>, CoreError> relationships_using_field(const Connection& db,
                                                                              std::string_view table,
                                                                              std::string_view field);

// The summary fields of every table, other than the field itself, whose formula reads the field:
// (table ident, field ident) pairs.
velk::Expected<std::vector<std::pair<std::string, std::string>>, CoreError> summaries_of_field(
    const Connection& db, const ChangeSettings& settings, std::string_view table, std::string_view field);

}  // namespace velk::core::schema_change
