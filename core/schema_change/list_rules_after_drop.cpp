// Choice-list rules of every table that still draw on a dropped field or table.
#include "core/schema_change/list_rules_after_drop.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/tables/table_view.hpp"

namespace velk::core::schema_change {
namespace {

// The rules as they stand once the drop is carried through; true when any rule went or changed.
bool prune_rules(std::vector<Rule>& rules, std::string_view table, std::optional<std::string_view> field) {
  bool changed = false;
  std::erase_if(rules, [&](Rule& rule) {
    auto* one_of = std::get_if<rule::OneOf>(&rule);
    if (one_of == nullptr || !one_of->from || one_of->from->table != table) return false;
    ListFrom& from = *one_of->from;
    if (!field || from.field == *field || (from.when && from.when->field == *field)) {
      changed = true;
      return true;
    }
    if (from.order_by == *field) {
      from.order_by.reset();
      changed = true;
    }
    return false;
  });
  return changed;
}

}  // namespace

velk::Expected<void, CoreError> prune_list_rules(ChangeRun& run, std::string_view table,
                                                 std::optional<std::string_view> field) {
  auto tables = table_summaries(run.db());
  if (!tables) return std::unexpected(tables.error());
  for (const TableSummary& summary : *tables) {
    auto def = load_table_def(run.db(), summary.ident);
    if (!def) return std::unexpected(def.error());
    for (const FieldDef& f : def->fields) {
      std::vector<Rule> rules = f.rules;
      if (!prune_rules(rules, table, field)) continue;
      if (auto done = run.run("UPDATE _sys_field_meta SET rules = ?3 WHERE table_ident = ?1 AND field_ident = ?2",
                              def->ident, f.ident, rules_to_json(rules));
          !done) {
        return done;
      }
    }
  }
  return {};
}

}  // namespace velk::core::schema_change
