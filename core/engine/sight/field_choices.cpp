// Choice lists as the caller may see them.
#include "core/engine/sight/field_choices.hpp"

#include "core/engine/sight/gates.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::engine {

std::optional<ChoiceReach> list_reach(Engine& engine, std::int64_t user_id, bool full_rights, const ListFrom& from) {
  // A list whose table is gone is no list at all, for anyone; reading it says so.
  auto exists = table_exists(engine.database.connection, from.table);
  if (full_rights || !exists || !*exists) return ChoiceReach{};
  if (!check_role_gate(engine, user_id, false, CommandClass{ClassKind::ReadTable, from.table})) return std::nullopt;
  auto sight = table_rights_for(engine, user_id, false, from.table);
  if (!sight) return std::nullopt;
  const auto hidden = [&](const std::string& field) { return sight->hidden.contains(field); };
  if (hidden(from.field) || (from.when && hidden(from.when->field)) || (from.order_by && hidden(*from.order_by))) {
    return std::nullopt;
  }
  return ChoiceReach{sight->row_filter, 0};
}

ListReachOf list_reach_of(Engine& engine, const Caller& caller) {
  if (caller.full_rights) return {};
  return [&engine, user_id = caller.user_id](const ListFrom& from) { return list_reach(engine, user_id, false, from); };
}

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
  auto reach = list_reach(engine, user_id, full_rights, from);
  if (!reach) return {};
  reach->limit = choice_limit;
  auto values = read_list_choices(db, from, *reach);
  if (!values || !*values) return {};
  return std::move(**values);
}

}  // namespace velk::core::engine
