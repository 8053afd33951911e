// Related panels whose sort no longer fits the table at the far end of a saved relationship.
#pragma once

#include <string_view>
#include <vector>

#include "core/design/item.hpp"
#include "core/relate/relationship.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::relate {

// The relationship as saved, with the definitions of its from and to tables.
struct SavedJoin {
  const Relationship& relationship;
  const TableDef& from;
  const TableDef& to;
};

// In the items of a form of `form_table`, the related panels on the saved relationship lose a
// sort by a field the far table does not have (every sort when the form's table is on neither
// side). True when a panel changed; nothing else is touched.
bool clear_stale_panel_sorts(std::vector<Item>& items, std::string_view form_table, const SavedJoin& join);

}  // namespace velk::core::relate
