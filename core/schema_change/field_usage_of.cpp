// Reading where a field is used.
#include "core/schema_change/field_usage_of.hpp"

#include <algorithm>

#include "core/design_store/design_usage.hpp"
#include "core/design_store/condition_steps.hpp"
#include "core/formula/compile_formula.hpp"
#include "core/formula/formula_references.hpp"
#include "core/mail/message_listing.hpp"
#include "core/schema_change/formula_change.hpp"
#include "core/schema/fields/list_rules_on_field.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"

namespace velk::core::schema_change {
namespace {

// Whether a formula compiled in `scope` reads the field; one that does not compile counts.
bool compiled_reads(const FormulaScope& scope, const std::string& formula, std::string_view field) {
  auto compiled = compile_formula(scope, formula);
  return !compiled || std::find(compiled->uses.begin(), compiled->uses.end(), field) != compiled->uses.end();
}

}  // namespace

velk::Expected<FieldUsage, CoreError> field_usage_of(const Database& database, std::string_view table,
                                                     std::string_view ident, const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto found = table_and_field(db, table, ident);
  if (!found) return std::unexpected(found.error());
  const TableDef& def = found->first;
  FieldUsage usage;
  auto scope = settings.scope(def);
  if (!scope) return std::unexpected(scope.error());

  for (const FieldDef& f : def.fields) {
    if (f.ident == ident) continue;
    const bool lit = std::any_of(f.formatting.begin(), f.formatting.end(),
                                 [&](const Highlight& h) { return formula_refers_to(h.when, *scope, table, ident); });
    if (lit) usage.highlights.push_back(f.display_name);
  }

  auto roles = db.prepare(
      "SELECT r.name, p.row_filter, CASE WHEN json_valid(p.field_access) AND json_type(p.field_access) = 'object' "
      "THEN EXISTS (SELECT 1 FROM json_each(p.field_access) WHERE key = ?2) ELSE 0 END FROM _sys_permissions p\n"
      "             JOIN _sys_roles r ON r.id = p.role_id\n"
      "             WHERE p.table_ident = ?1 ORDER BY r.name COLLATE NOCASE");
  if (!roles) return std::unexpected(CoreError(roles.error()));
  roles->bind_all(std::string(table), std::string(ident));
  while (true) {
    auto row = roles->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const auto filter = roles->column_optional_text(1);
    if ((filter && formula_refers_to(*filter, *scope, table, ident)) || roles->column_int64(2) != 0) {
      usage.roles.push_back(roles->column_text(0));
    }
  }

  auto joins = relationships_using_field(db, table, ident);
  if (!joins) return std::unexpected(joins.error());
  usage.relationships = std::move(*joins);

  auto summaries = summaries_of_field(db, settings, table, ident);
  if (!summaries) return std::unexpected(summaries.error());
  for (const auto& [other_table, other_field] : *summaries) {
    auto other = load_table_def(db, other_table);
    if (!other) return std::unexpected(other.error());
    const FieldDef* f = field_by_ident(*other, other_field);
    usage.summaries.push_back({other->display_name, f != nullptr ? f->display_name : other_field});
  }

  for (const auto& rule : def.unique_together) {
    if (std::find(rule.begin(), rule.end(), ident) == rule.end()) continue;
    std::vector<std::string> names;
    for (const std::string& member : rule) {
      const FieldDef* f = field_by_ident(def, member);
      names.push_back(f != nullptr ? f->display_name : member);
    }
    usage.unique_together.push_back(std::move(names));
  }

  // Worked-out fields and rules are compiled without reading other worked-out fields, as they
  // are when stored; a scope that cannot be built lists nothing here.
  if (auto own = settings.scope(def)) {
    for (const FieldDef& f : def.fields) {
      if (f.formula && compiled_reads(*own, *f.formula, ident)) usage.calculations.push_back(f.display_name);
    }
    for (const FieldDef& f : def.fields) {
      if (f.ident == ident) continue;
      const bool checks = std::any_of(f.rules.begin(), f.rules.end(), [&](const Rule& r) {
        const auto* test = std::get_if<rule::MustBeTrue>(&r);
        return test != nullptr && compiled_reads(*own, test->formula, ident);
      });
      if (checks) usage.checks.push_back(f.display_name);
    }
  }
  // A choice list drawn from the field checks what its own field may hold.
  auto lists = list_rules_on_field(db, table, ident);
  if (!lists) return std::unexpected(lists.error());
  for (const auto& [list_table, list_field] : *lists) {
    usage.checks.push_back(list_field.display_name + " (" + list_table.display_name + ")");
  }

  const FieldAt at{def, ident, settings.reads};
  if (auto done = add_design_usage(db, at, usage); !done) return std::unexpected(done.error());
  auto tests = tests_reading_field(db, at);
  if (!tests) return std::unexpected(tests.error());
  usage.tests = std::move(*tests);
  auto messages = message_field_usage(db, table, ident);
  if (!messages) return std::unexpected(messages.error());
  usage.messages = std::move(*messages);
  return usage;
}

}  // namespace velk::core::schema_change
