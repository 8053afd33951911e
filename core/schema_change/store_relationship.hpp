// Saving a relationship: checked, refused when another one already makes the same join, written
// over the one of its name, with the related panels it leaves stale cleared and its join indexes kept.
#pragma once

#include "core/expected.hpp"

#include "core/db/sqlite/connection.hpp"
#include "core/relate/related.hpp"
#include "core/relate/relationship.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// The relationship as listed after the save. Every write is one transaction (a savepoint inside
// the caller's); a refusal or a failure leaves the file as it was. Join indexes are kept after
// the writes and never fail the save.
velk::Expected<Related, CoreError> store_relationship(const Connection& db, const ChangeSettings& settings,
                                                      Relationship relationship);

// "the relationship was not stored": the save's rows are there, but the listing does not show them.
CoreError relationship_not_stored_error();

}  // namespace velk::core::schema_change
