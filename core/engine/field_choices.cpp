// Choice lists as the caller may see them.
#include "core/engine/field_choices.hpp"

#include "core/data/writing/choice_check.hpp"
#include "core/engine/gates.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::engine {

std::vector<Value> field_choices(Engine& engine, std::int64_t user_id, bool full_rights, const FieldDef& field) {
  const rule::OneOf* list = nullptr;
  for (const Rule& r : field.rules) {
    if ((list = std::get_if<rule::OneOf>(&r)) != nullptr) break;
  }
  if (list == nullptr) return {};
  if (!list->from) return list->values;
  const ListFrom& from = *list->from;
  const Connection& db = engine.database.connection;
  auto exists = table_exists(db, from.table);
  if (!exists || !*exists) return {};
  if (!check_role_gate(engine, user_id, full_rights, CommandClass{ClassKind::ReadTable, from.table})) return {};
  auto sight = table_rights_for(engine, user_id, full_rights, from.table);
  if (!sight || sight->hidden.contains(from.field)) return {};
  auto values = read_list_choices(db, from, ChoiceReach{sight->row_filter, choice_limit});
  if (!values || !*values) return {};
  return std::move(**values);
}

}  // namespace velk::core::engine
