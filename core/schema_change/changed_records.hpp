// Records whose value a schema change replaced: their new version, stamp and history entries.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/value.hpp"

namespace velk::core::schema_change {

// One record's value of the changed field, before and after; null after when the value is lost.
struct ValueChange {
  std::int64_t id = 0;
  Value old_value;
  Value new_value;
};

// Gives each changed record a new version, stamped with the run's author when the table kept the
// four stamp columns before the change (`stamped`), and, when the file keeps history, one entry
// per record for the field. Runs inside the change's transaction.
velk::Expected<void, CoreError> record_value_changes(ChangeRun& run, std::string_view table, std::string_view field,
                                                     std::span<const ValueChange> changes, bool stamped);

// Whether the columns (of the table before a change) hold all four stamp columns.
bool holds_stamps(std::span<const std::string> columns);

}  // namespace velk::core::schema_change
