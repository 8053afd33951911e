// Dropping a field: the worked-out fields, summaries, relationships, rules and designs that cannot
// stand without it go in the same transaction as its column.
#include <algorithm>

#include <fmt/format.h>

#include "core/schema_change/list_rules_after_drop.hpp"
#include "core/design_store/designs_after_drop.hpp"
#include "core/design_store/stored_grids.hpp"
#include "core/design_store/condition_steps.hpp"
#include "core/formula/formula_references.hpp"
#include "core/schema_change/field_changes.hpp"
#include "core/schema_change/formula_change.hpp"
#include "core/schema_change/rebuild_table.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema_change {
namespace {

using FieldPair = std::pair<std::string, std::string>;  // table ident, field ident

struct DropPlan {
  std::vector<std::string> fields;         // of the table: the field first, then what reads it
  std::vector<FieldPair> other_summaries;  // of other tables
  std::vector<std::string> relationships;  // joining on the field
  TableDef kept_rules;                     // the table with the rules that read the field taken out
  std::vector<std::string> rules_changed;  // fields whose rules lost one
};

bool holds(const std::vector<std::string>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

bool over_any(const FieldDef& f, const std::vector<std::string>& relationships) {
  return f.summarises && f.formula && std::any_of(relationships.begin(), relationships.end(), [&](const auto& r) {
           return formula_summarises_over(*f.formula, r);
         });
}

velk::Expected<DropPlan, CoreError> plan_drop(const Connection& db, const TableDef& def, std::string_view ident,
                                              const ChangeSettings& settings) {
  DropPlan plan{{std::string(ident)}, {}, {}, def, {}};
  auto joins = relationships_using_field(db, def.ident, ident);
  if (!joins) return std::unexpected(joins.error());
  plan.relationships = std::move(*joins);
  // Worked-out fields that read a field that goes go too, and so on down the chain, so that no
  // view is left naming a column that is gone.
  for (bool grew = true; grew;) {
    grew = false;
    for (const FieldDef& f : def.fields) {
      if (holds(plan.fields, f.ident) || !(f.calculated || f.summarises) || !f.formula) continue;
      const bool reads = over_any(f, plan.relationships) ||
                         std::any_of(plan.fields.begin(), plan.fields.end(), [&](const std::string& gone) {
                           return settings.reads(def, FormulaReach::related, *f.formula, def.ident, gone);
                         });
      if (reads) {
        plan.fields.push_back(f.ident);
        grew = true;
      }
    }
  }
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  for (const TableSummary& summary : *tables) {
    if (summary.ident == def.ident) continue;
    auto other = load_table_def(db, summary.ident);
    if (!other) return std::unexpected(other.error());
    for (const FieldDef& f : other->fields) {
      if (!f.summarises || !f.formula) continue;
      if (over_any(f, plan.relationships) ||
          settings.reads(*other, FormulaReach::related, *f.formula, def.ident, ident)) {
        plan.other_summaries.emplace_back(other->ident, f.ident);
      }
    }
  }
  for (FieldDef& f : plan.kept_rules.fields) {
    if (holds(plan.fields, f.ident)) continue;
    const auto count = f.rules.size();
    std::erase_if(f.rules, [&](const Rule& r) {
      const auto* check = std::get_if<rule::MustBeTrue>(&r);
      return check != nullptr && settings.reads(def, FormulaReach::related, check->formula, def.ident, ident);
    });
    if (f.rules.size() != count) plan.rules_changed.push_back(f.ident);
  }
  return plan;
}

}  // namespace

velk::Expected<void, CoreError> drop_field(const Database& database, std::string_view table, std::string_view ident,
                                           const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  const FieldDef* field = field_by_ident(*def, ident);
  if (field == nullptr) {
    return std::unexpected(no_such_field(ident, table));
  }
  const auto refuse = [&](std::string_view key, std::string text) {
    return std::unexpected(with_said(CoreError::invalid(std::move(text)),
                                     said(key, {{"field", field->display_name}, {"table", def->display_name}})));
  };
  if (def->fields.size() == 1) {
    return refuse("drop.onlyField", fmt::format("'{}' is the only field in '{}'; delete the table instead",
                                                field->display_name, def->display_name));
  }
  // A test left reading a column that is gone would fail every time its button is pressed.
  auto tests = tests_reading_field(db, FieldAt{*def, ident, settings.reads});
  if (!tests) return std::unexpected(tests.error());
  if (!tests->empty()) {
    auto [text, message] = read_by_test_refusal(
        fmt::format("'{}' is read by the {{test}} in {{uses}} on '{}' — change the {{test}} first", field->display_name,
                    def->display_name),
        said("drop.readByTest", {{"field", field->display_name}, {"table", def->display_name}}), *tests);
    return std::unexpected(refusal(std::move(text), std::move(message)));
  }
  auto plan = plan_drop(db, *def, ident, settings);
  if (!plan) return std::unexpected(plan.error());
  if (plan->fields.size() == def->fields.size()) {
    return refuse("drop.onlyTyped",
                  fmt::format("'{}' is the only field in '{}' that is not worked out from it; delete the table instead",
                              field->display_name, def->display_name));
  }
  auto fk = ForeignKeysOff::begin(db);
  if (!fk) return std::unexpected(fk.error());
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  // A summary field has no column: one that nothing else needs goes without a rebuild.
  if (!(field->summarises && plan->fields.size() == 1 && plan->rules_changed.empty())) {
    auto rebuilt = rebuild_table(*run, plan->kept_rules, plan->fields, std::nullopt);
    if (!rebuilt) return std::unexpected(rebuilt.error());
  }
  std::vector<FieldPair> metas;
  for (const std::string& f : plan->fields) metas.emplace_back(def->ident, f);
  metas.insert(metas.end(), plan->other_summaries.begin(), plan->other_summaries.end());
  for (const auto& [t, f] : metas) {
    if (auto done = run->run("DELETE FROM _sys_field_meta WHERE table_ident = ?1 AND field_ident = ?2", t, f); !done) {
      return done;
    }
  }
  // Foreign keys are off for the change, so the relationship's field pairs do not go by cascade.
  for (const std::string& name : plan->relationships) {
    if (auto done = run->run("DELETE FROM _sys_relationship_fields WHERE relationship IN "
                             "(SELECT id FROM _sys_relationships WHERE name = ?1)",
                             name);
        !done) {
      return done;
    }
    if (auto done = run->run("DELETE FROM _sys_relationships WHERE name = ?1", name); !done) return done;
  }
  for (const std::string& f : plan->rules_changed) {
    const FieldDef* kept = field_by_ident(plan->kept_rules, f);
    if (auto done = run->run("UPDATE _sys_field_meta SET rules = ?3 WHERE table_ident = ?1 AND field_ident = ?2",
                             def->ident, f, rules_to_json(kept->rules));
        !done) {
      return done;
    }
  }
  if (auto done = drop_field_from_designs(*run, *def, ident); !done) return done;
  if (auto done = prune_list_rules(*run, table, ident); !done) return done;
  if (auto done = prune_grids(*run); !done) return done;
  if (auto done = run->step("rebuild every view"); !done) return done;
  if (auto done = rebuild_all_views(db, settings.compile); !done) return done;
  return run->commit();
}

}  // namespace velk::core::schema_change
