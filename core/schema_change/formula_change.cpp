// The analysis of a field becoming worked out: what reads it, what a summary rules out, and
// how its records would change.
#include "core/schema_change/formula_change.hpp"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/design_store/designs_after_retype.hpp"
#include "core/design_store/step_fit.hpp"
#include "core/design_store/condition_steps.hpp"
#include "core/formula/compile_formula.hpp"
#include "core/formula/formula_references.hpp"
#include "core/people/record_filter_check.hpp"
#include "core/schema_change/change_reason.hpp"
#include "core/schema_change/formula_uses.hpp"
#include "core/schema/fields/change_use.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/name_lookups.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/convert/fit_value.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::schema_change {
namespace {

constexpr std::size_t difference_examples = 5;

bool less_ignoring_case(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// The members of a rule other than the field being changed, each named as a change names a field.
std::vector<ChangeUse> named_fields(const TableDef& table, std::span<const Identifier> rule, std::string_view field) {
  std::vector<ChangeUse> named;
  for (const Identifier& member : rule) {
    if (auto use = named_change_reason(std::span(&member, 1), field, table.fields)) named.push_back(std::move(*use));
  }
  return named;
}

std::string one_or_more(std::size_t count, std::string_view one, std::string_view more) {
  return std::string(count == 1 ? one : more);
}

// Gathering the uses: other formulas and rules, the roles' record filters, then button and macro steps.
velk::Expected<std::vector<ChangeUse>, CoreError> uses_of_calculated_change(const Connection& db,
                                                                            const ChangeSettings& settings,
                                                                            const TableDef& before,
                                                                            const TableDef& after,
                                                                            std::string_view field) {
  auto uses = broken_formulas_and_rules(settings, before, after, field);
  if (!uses) return std::unexpected(uses.error());
  auto roles = db.prepare(
      "SELECT r.name, p.row_filter FROM _sys_permissions p\n"
      "             JOIN _sys_roles r ON r.id = p.role_id\n"
      "             WHERE p.table_ident = ?1 AND p.row_filter IS NOT NULL\n"
      "             ORDER BY r.name COLLATE NOCASE");
  if (!roles) return std::unexpected(CoreError(roles.error()));
  roles->bind_all(before.ident);
  while (true) {
    auto row = roles->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const std::string role = roles->column_text(0);
    const std::string filter = roles->column_text(1);
    if (!record_filter_works(before, filter) || record_filter_works(after, filter)) continue;
    uses->push_back(
        {fmt::format("the record filter of the role '{}'", role), said("change.use.filter", {{"role", role}})});
  }
  // Steps of buttons and macros: one that sets the field, or reads it where a worked-out field
  // cannot be read, would stop working.
  const FieldAt at{before, field, settings.reads};
  const Decides was = decides_alone(before);
  const Decides now = decides_alone(after);
  auto places = places_where(db, before.ident, [&](const Step& step) {
    return step_uses_field(step, at) && step_fits(step, before, was) && !step_fits(step, after, now);
  });
  if (!places) return std::unexpected(places.error());
  for (const TestUse& place : *places) {
    SaidItem words = place_words(place);
    uses->push_back({std::move(words.text), std::move(*words.message)});
  }
  // Saved finds, reports and worksheets, when the formula's result is of another type.
  const FieldDef* was_field = field_by_ident(before, field);
  const FieldDef* now_field = field_by_ident(after, field);
  if (was_field != nullptr && now_field != nullptr) {
    auto designs = retyped_design_uses(db, after, field, was_field->field_type, now_field->field_type);
    if (!designs) return std::unexpected(designs.error());
    uses->insert(uses->end(), designs->begin(), designs->end());
  }
  return uses;
}

// The roles (not administrators) that may read the table but not every record or field of a
// table the summary reads.
velk::Expected<std::vector<std::string>, CoreError> roles_missing_far_records(const Connection& db,
                                                                              std::string_view table,
                                                                              const std::vector<std::string>& far) {
  std::vector<std::string> names;
  auto readers = db.prepare(
      "SELECT r.id, r.name FROM _sys_roles r JOIN _sys_permissions p ON p.role_id = r.id "
      "WHERE p.table_ident = ?1 AND p.can_read <> 0 AND r.is_admin = 0 ORDER BY r.name COLLATE NOCASE");
  if (!readers) return std::unexpected(CoreError(readers.error()));
  readers->bind_all(std::string(table));
  while (true) {
    auto row = readers->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const std::int64_t role = readers->column_int64(0);
    bool missing = false;
    for (const std::string& other : far) {
      auto full = db.first_int64(
          "SELECT count(*) FROM _sys_permissions WHERE role_id = ?1 AND table_ident = ?2 AND can_read <> 0 "
          "AND row_filter IS NULL AND NOT EXISTS (SELECT 1 FROM json_each(CASE WHEN json_valid(field_access) "
          "THEN field_access ELSE '{}' END) WHERE value = 'hidden')",
          role, other);
      if (!full) return std::unexpected(CoreError(full.error()));
      if (full->value_or(0) == 0) missing = true;
    }
    if (missing) names.push_back(readers->column_text(1));
  }
  return names;
}

// What the field holds today as an SQL expression over the table.
std::string held_sql(const ChangeSettings& settings, const TableDef& table, const FieldDef& field) {
  if (!field.summarises) return quote_ident(field.ident);
  if (!field.formula) return "NULL";
  TableDef scope_table = table;
  std::erase_if(scope_table.fields, [](const FieldDef& f) { return f.summarises; });
  auto scope = settings.scope(scope_table);
  if (!scope) return "NULL";
  auto compiled = compile_formula(*scope, *field.formula);
  return compiled ? compiled->sql : "NULL";
}

// Works the formula out for every record and compares it with what the field holds; a
// finding blocks the plan.
velk::Expected<std::optional<ChangePlan>, CoreError> compare_records(const Connection& db,
                                                                     const ChangeSettings& settings, ChangePlan& plan,
                                                                     const FieldDef& field,
                                                                     const CompiledFormula& compiled) {
  TypeChange& change = plan.change;
  const bool stored = !field.calculated && !field.summarises;
  const std::string t = quote_ident(plan.table.ident);
  auto stmt = db.prepare(fmt::format("SELECT {0}.\"_id\", {1}, ({2}) FROM {0} ORDER BY {0}.\"_id\"", t,
                                     held_sql(settings, plan.table, field), compiled.sql));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::uint64_t repeats = 0;
  std::set<std::string> seen;
  const bool summary = !compiled.summarises.empty();
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const std::int64_t id = stmt->column_int64(0);
    const Value held = value_from_column(field.field_type, stored_column(*stmt, 1));
    const Value works_out = value_from_column(change.to, stored_column(*stmt, 2));
    if (!summary && field.unique && !works_out.is_null() && !seen.insert(value_text(works_out)).second) ++repeats;
    const std::optional<Value> as_new = held.is_null() ? std::optional<Value>(held) : fit_value(held, change.to);
    if (as_new && *as_new == works_out) continue;
    ++change.differ;
    if (held.is_null()) ++change.filled;
    if (change.differences.size() < difference_examples) change.differences.push_back({id, held, works_out});
    if (stored) plan.replaced.push_back(ValueChange{id, held, works_out});
  }
  const std::string& name = field.display_name;
  if (repeats > 0) {
    return block_change(plan.table, change,
                        fmt::format("'{}' allows no duplicates, and what the formula works out would repeat for {} {}. "
                                    "Change the formula so it tells them apart.",
                                    name, repeats, repeats == 1 ? "record" : "records"),
                        said("change.calculatedRepeats", {{"count", std::to_string(repeats)}, {"field", name}}));
  }
  if (summary) return std::nullopt;
  for (const auto& rule : plan.table.unique_together) {
    if (std::find(rule.begin(), rule.end(), field.ident) == rule.end()) continue;
    std::vector<std::string> columns;
    for (const Identifier& member : rule) {
      columns.push_back(member == field.ident ? "(" + compiled.sql + ")" : quote_ident(member));
    }
    std::vector<std::string> present;
    for (const std::string& c : columns) present.push_back(c + " IS NOT NULL");
    // Grouped by named columns of an inner select: a formula that works out to a plain number
    // would otherwise be read by GROUP BY as the position of a result column.
    std::vector<std::string> named;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      names.push_back(quote_ident("m" + std::to_string(i + 1)));
      named.push_back(columns[i] + " AS " + names.back());
    }
    auto clashes = db.first_int64(fmt::format(
        "SELECT coalesce(sum(n - 1), 0) FROM (SELECT count(*) AS n FROM (SELECT {} FROM {} WHERE {}) GROUP BY {} "
        "HAVING count(*) > 1)",
        fmt::join(named, ", "), t, fmt::join(present, " AND "), fmt::join(names, ", ")));
    if (!clashes) return std::unexpected(CoreError(clashes.error()));
    if (clashes->value_or(0) < 1) continue;
    const auto fields = named_fields(plan.table, rule, field.ident);
    return block_change(
        plan.table, change,
        fmt::format("'{}' is in a rule with {} that the records may not repeat together, and with what "
                    "the formula works out, some records would repeat one another. Change the formula, "
                    "or take that rule away first.",
                    name, joined_texts(fields)),
        add_said_list(said("change.calculatedTogether", {{"field", name}}), "fields", said_items(fields)));
  }
  return std::nullopt;
}

}  // namespace

velk::Expected<std::vector<std::string>, CoreError> relationships_using_field(const Connection& db,
                                                                              std::string_view table,
                                                                              std::string_view field) {
  auto stmt = db.prepare(
      "SELECT DISTINCT r.name FROM _sys_relationships r JOIN _sys_relationship_fields f ON f.relationship = r.id "
      "WHERE (r.from_table = ?1 AND f.from_field = ?2) OR (r.to_table = ?1 AND f.to_field = ?2) "
      "ORDER BY r.name COLLATE NOCASE");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(std::string(table), std::string(field));
  std::vector<std::string> names;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    names.push_back(stmt->column_text(0));
  }
  return names;
}

velk::Expected<std::vector<std::pair<std::string, std::string>>, CoreError> summaries_of_field(
    const Connection& db, const ChangeSettings& settings, std::string_view table, std::string_view field) {
  auto tables = table_summaries(db);
  if (!tables) return std::unexpected(tables.error());
  std::vector<std::pair<std::string, std::string>> found;
  for (const TableSummary& summary : *tables) {
    auto def = load_table_def(db, summary.ident);
    if (!def) return std::unexpected(def.error());
    std::optional<FormulaScope> scope;
    for (const FieldDef& f : def->fields) {
      if (!f.summarises || !f.formula || (def->ident == table && f.ident == field)) continue;
      if (!scope) {
        auto built = settings.scope(*def);
        if (!built) return std::unexpected(built.error());
        scope = std::move(*built);
      }
      if (formula_refers_to(*f.formula, *scope, table, field)) found.emplace_back(def->ident, f.ident);
    }
  }
  return found;
}

velk::Expected<ChangePlan, CoreError> analyse_change(const Connection& db, const ChangeSettings& settings,
                                                     TableDef table, const FieldDef& field, std::string formula,
                                                     TypeChange change) {
  change.formula = formula;
  TableDef scope_table = table;
  scope_table.fields = fields_after_change(table.fields, field.ident);
  auto scope = settings.scope(scope_table);
  if (!scope) return std::unexpected(scope.error());
  auto compiled = compile_formula(*scope, formula);
  if (!compiled) return std::unexpected(compiled.error());
  change.to = field_type_of_formula(compiled->kind);
  const std::string& name = field.display_name;

  const bool reads_itself =
      std::find(compiled->uses.begin(), compiled->uses.end(), field.ident) != compiled->uses.end() ||
      std::find(compiled->reads_far.begin(), compiled->reads_far.end(),
                std::pair<Identifier, Identifier>{table.ident, field.ident}) != compiled->reads_far.end();
  if (reads_itself) {
    return block_change(std::move(table), std::move(change),
                        fmt::format("The formula for '{0}' reads '{0}' itself, so it could never be worked out. Write "
                                    "it from other fields.",
                                    name),
                        said("change.readsItself", {{"field", name}}));
  }
  if (field.calculated && field.formula == formula) {
    return ChangePlan{std::nullopt, std::move(change), std::move(table), std::nullopt, {}};
  }

  FieldDef next = field;
  next.field_type = change.to;
  next.formula = formula;
  next.calculated = true;
  next.summarises = !compiled->summarises.empty();
  next.required = false;
  next.default_value.reset();
  next.rules.clear();
  TableDef after = table;
  for (FieldDef& f : after.fields) {
    if (f.ident == field.ident) f = next;
  }

  auto uses = uses_of_calculated_change(db, settings, table, after, field.ident);
  if (!uses) return std::unexpected(uses.error());
  if (!uses->empty()) {
    return block_change(std::move(table), std::move(change),
                        fmt::format("'{}' is used by {}, which could not stand once it is worked out from other fields "
                                    "— change {} first.",
                                    name, joined_texts(*uses), one_or_more(uses->size(), "that", "those")),
                        add_said_list(said("change.usedBy", {{"field", name}}), "uses", said_items(*uses)));
  }

  if (next.summarises) {
    const std::string alone = " Write a formula that works out from this record alone.";
    if (field.unique) {
      return block_change(std::move(table), std::move(change),
                          fmt::format("'{}' allows no duplicates, so it cannot summarise other records — what they add "
                                      "up to can repeat.{}",
                                      name, alone),
                          said("change.summaryUnique", {{"field", name}}));
    }
    for (const auto& rule : table.unique_together) {
      if (std::find(rule.begin(), rule.end(), field.ident) == rule.end()) continue;
      const auto fields = named_fields(table, rule, field.ident);
      return block_change(
          std::move(table), std::move(change),
          fmt::format("'{}' is in a rule with {} that the records may not repeat together, and a field "
                      "that summarises other records is not a column such a rule can hold. Take that "
                      "rule away first, or write a formula that works out from this record alone.",
                      name, joined_texts(fields)),
          add_said_list(said("change.summaryTogether", {{"field", name}}), "fields", said_items(fields)));
    }
    auto joins = relationships_using_field(db, table.ident, field.ident);
    if (!joins) return std::unexpected(joins.error());
    if (!joins->empty()) {
      std::vector<ChangeUse> names;
      for (const std::string& join : *joins) {
        names.push_back({fmt::format("the join '{}'", join), said("change.use.join", {{"name", join}})});
      }
      return block_change(std::move(table), std::move(change),
                          fmt::format("'{}' is matched on by {}, and a field that summarises other records is not a "
                                      "column a join can match on. Change {} first, or write a formula that works out "
                                      "from this record alone.",
                                      name, joined_texts(names), one_or_more(names.size(), "that join", "those joins")),
                          add_said_list(said("change.summaryJoined", {{"field", name}}), "names", said_items(names)));
    }
    auto summaries = summaries_of_field(db, settings, table.ident, field.ident);
    if (!summaries) return std::unexpected(summaries.error());
    if (!summaries->empty()) {
      std::vector<ChangeUse> on;
      for (const auto& [other_table, other_field] : *summaries) {
        auto def = load_table_def(db, other_table);
        if (!def) return std::unexpected(def.error());
        const std::string summary = display_name_of(other_field, def->fields);
        on.push_back({fmt::format("'{}' on {}", summary, def->display_name),
                      said("change.summaryOn", {{"field", summary}, {"table", def->display_name}})});
      }
      return block_change(std::move(table), std::move(change),
                          fmt::format("'{}' is summarised across a join by {}, and a summary cannot read a field that "
                                      "summarises other records itself. Change {} first, or write a formula that works "
                                      "out from this record alone.",
                                      name, joined_texts(on), one_or_more(on.size(), "that", "those")),
                          add_said_list(said("change.summarySummarised", {{"field", name}}), "uses", said_items(on)));
    }
    std::vector<std::string> far;
    for (const Reach& reach : scope->reachable) {
      if (std::find(compiled->summarises.begin(), compiled->summarises.end(), reach.name) !=
              compiled->summarises.end() &&
          std::find(far.begin(), far.end(), reach.far.ident) == far.end()) {
        far.push_back(reach.far.ident);
      }
    }
    auto hidden = roles_missing_far_records(db, table.ident, far);
    if (!hidden) return std::unexpected(hidden.error());
    std::stable_sort(hidden->begin(), hidden->end(), less_ignoring_case);
    change.hidden_from = std::move(*hidden);
  }

  ChangePlan plan{next, std::move(change), std::move(table), std::nullopt, {}};
  auto blocked = compare_records(db, settings, plan, field, *compiled);
  if (!blocked) return std::unexpected(blocked.error());
  if (*blocked) return std::move(**blocked);
  return plan;
}

}  // namespace velk::core::schema_change
