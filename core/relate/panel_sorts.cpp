// Clearing the sorts of related panels that a saved relationship leaves pointing at nothing.
#include "core/relate/panel_sorts.hpp"

#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::relate {

bool clear_stale_panel_sorts(std::vector<Item>& items, std::string_view form_table, const SavedJoin& join) {
  // On a table joined to itself the from comparison wins, so the far end is the to table.
  const TableDef* far = nullptr;
  if (form_table == join.relationship.from.table) {
    far = &join.to;
  } else if (form_table == join.relationship.to.table) {
    far = &join.from;
  }
  bool changed = false;
  for (Item& item : items) {
    auto* panel = std::get_if<item::Related>(&item);
    if (panel == nullptr || panel->relationship != join.relationship.name || !panel->sort) continue;
    if (far != nullptr && field_by_ident(*far, panel->sort->field) != nullptr) continue;
    panel->sort.reset();
    changed = true;
  }
  return changed;
}

}  // namespace velk::core::relate
