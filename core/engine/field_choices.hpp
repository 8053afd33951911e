// The values a field's choice list offers a caller, drawn from another table within the caller's sight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/engine/engine_core.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/value.hpp"

namespace velk::core::engine {

// A list drawn from another table offers at most this many values.
inline constexpr std::size_t choice_limit = 2000;

// The values of the field's first `one_of` rule. A list kept in another table is read within the
// caller's sight of that table; every problem (no such table, no right to read it, a hidden source
// field, a failed read) offers an empty list, so a choice list never reveals or refuses anything.
std::vector<Value> field_choices(Engine& engine, std::int64_t user_id, bool full_rights, const FieldDef& field);

}  // namespace velk::core::engine
