// Refusing a starting value that is not on the list a field keeps in another table.
#pragma once

#include <optional>

#include "core/data/writing/choice_check.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// The list's current values as the field compares them (a text also through its fold key, -0.0
// as 0); none when the list cannot be read or its table or field is gone.
std::optional<ChoiceSet> list_choice_keys(const Connection& db, const ListFrom& from, const FieldDef& field);

// Called with the field as a change will leave it, before the change writes anything: a plain
// starting value must be on a list kept with "Only these values". Every way the list or the value
// cannot be read lets the value stand; its own checks report a value of the wrong kind.
velk::Expected<void, CoreError> check_default_on_list(const Connection& db, const FieldDef& field);

}  // namespace velk::core::schema_change
