// Choice-list rules of every table that still draw on a dropped field or table.
#pragma once

#include <optional>
#include <string_view>

#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"

namespace velk::core::schema_change {

// Choice-list rules that draw on the dropped field (its offered or `when` field), or on any field
// of the dropped table when `field` is none, are removed; an `order_by` on the field is cleared.
velk::Expected<void, CoreError> prune_list_rules(ChangeRun& run, std::string_view table,
                                                 std::optional<std::string_view> field);

}  // namespace velk::core::schema_change
