// The checks of a new table and its fields before the schema makes it, and small name refusals.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/schema/fields/field_default.hpp"
#include "core/schema/fields/new_field.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::core::engine {

// Names trimmed and tested, idents made (never one a dropped table had), fields numbered from 0.
velk::Expected<TableDef, CommandError> validate_new_table(Engine& engine, std::string_view display_name,
                                                          const std::vector<NewField>& fields);

// not_found "field '{field}'" with schema.noSuchField.
CommandError no_such_field_answer(std::string_view field, std::string_view table);

// True when `other`, trimmed, is not `name` with the letters A to Z compared without case.
bool names_differ(std::string_view name, std::string_view other);

// A counter description an older version left as an expression default is no default.
void drop_legacy_numbering_default(std::optional<FieldDefault>& value);

}  // namespace velk::core::engine
