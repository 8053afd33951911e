// Saved reports carried through the removal of a relationship they read through.
#pragma once

#include <string_view>

#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::design_store {

// Inside the change's run: every list report loses its columns read through the relationship
// (named byte for byte); a report left with no column is deleted.
velk::Expected<void, CoreError> clear_relationship_from_reports(ChangeRun& run, std::string_view relationship);

// The same for every relationship that has the table on either side, in the order they were made.
velk::Expected<void, CoreError> clear_table_relationships_from_reports(ChangeRun& run, std::string_view table);

}  // namespace velk::core::design_store
