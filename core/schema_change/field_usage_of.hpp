// Where a field is used: what the schema itself can tell without the design areas.
#pragma once

#include <string_view>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/fields/field_usage.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// Relationships, worked-out fields and rules of the table reading it, unique-together rules,
// highlights, roles, summaries anywhere that read it, and the stored designs and tests that name
// it; message tables are not yet listed. Reads only.
velk::Expected<FieldUsage, CoreError> field_usage_of(const Database& db, std::string_view table, std::string_view field,
                                                     const ChangeSettings& settings = {});

}  // namespace velk::core::schema_change
