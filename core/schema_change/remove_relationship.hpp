// Removing a relationship by name: refused while designs use it, unless they are taken with it.
#pragma once

#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// Removes the relationship of exactly that name. While summaries, list reports or forms use it,
// refuses with join.inUse, or with take_dependants deletes those summary fields (and their grid
// columns), clears the report columns read through it and takes its panels and fields off the
// forms. A name that lists nothing only has its rows deleted, uses unchecked. All of it is one
// transaction (a savepoint inside the caller's): a refusal or failure leaves the file as it was.
velk::Expected<void, CoreError> remove_relationship(const Connection& db, const ChangeSettings& settings,
                                                    std::string_view name, bool take_dependants);

// Deletes the stored rows of the relationship of that name, its key pairs included: a schema change
// runs with foreign keys off, so the pairs would not go by cascade.
velk::Expected<void, CoreError> delete_relationship_rows(ChangeRun& run, std::string_view name);

}  // namespace velk::core::schema_change
