// The values a field's choice list offers a caller, drawn from another table within the caller's sight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/data/writing/choice_check.hpp"
#include "core/engine/state/engine_core.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/value.hpp"

namespace velk::core::engine {

// A list drawn from another table offers at most this many values.
inline constexpr std::size_t choice_limit = 2000;

// How far the caller may read the table a list is kept in: within their row filter there, and not
// at all (none) when they may not read it, or their role hides the field the list is drawn from,
// the field its `when` narrows by or the one it is ordered by. A caller with full rights reads it
// whole, as is a list whose table is gone. Offering and checking a list both go by this, so what a commit takes tells
// no more than the list shows.
std::optional<ChoiceReach> list_reach(Engine& engine, std::int64_t user_id, bool full_rights, const ListFrom& from);

// The same for every list of one commit: empty for a caller with full rights.
ListReachOf list_reach_of(Engine& engine, const Caller& caller);

// The values of the field's first `one_of` rule. A list kept in another table is read within the
// caller's sight of that table; every problem (no such table, no right to read it, a hidden source,
// `when` or order field, a failed read) offers an empty list, so a choice list never reveals or
// refuses anything.
std::vector<Value> field_choices(Engine& engine, std::int64_t user_id, bool full_rights, const FieldDef& field);

}  // namespace velk::core::engine
