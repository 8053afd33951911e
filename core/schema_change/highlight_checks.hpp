// What a field's highlights must be before they are stored: at most four, each a yes-or-no test
// about the record alone that wears a style the database has.
#pragma once

#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/design_store/styles.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/fields/field_def.hpp"
#include "core/schema/fields/highlight.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

inline constexpr std::size_t most_highlights = 4;

// The first failing highlight decides; the styles are read even for an empty list.
velk::Expected<void, CoreError> check_highlights(const Connection& db, const TableDef& table, const FieldDef& field,
                                                 const std::vector<Highlight>& highlights,
                                                 const ChangeSettings& settings, const UnreadableStyle& unreadable);

}  // namespace velk::core::schema_change
