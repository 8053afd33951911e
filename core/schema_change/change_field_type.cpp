// Changing a field's type or formula: the plan of what it would do, and carrying it out.
#include <fmt/format.h>

#include "core/db/system_tables/counter_storage.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/design_store/designs_after_retype.hpp"
#include "core/design_store/step_fit.hpp"
#include "core/design_store/condition_steps.hpp"
#include "core/find/find_sql.hpp"
#include "core/schema_change/change_plan.hpp"
#include "core/schema_change/field_changes.hpp"
#include "core/schema_change/field_usage_of.hpp"
#include "core/schema_change/formula_change.hpp"
#include "core/schema_change/formula_uses.hpp"
#include "core/schema_change/joins_after_retype.hpp"
#include "core/schema_change/rebuild_table.hpp"
#include "core/schema_change/retype_values.hpp"
#include "core/schema/fields/change_use.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/fields/list_rules_on_field.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/schema/fields/type_words.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/convert/fit_value.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::schema_change {
namespace {

// Summaries have no column: their kept values are read from the view into this table first.
constexpr std::string_view kept_values_table = "_sys_kept_values";

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f\v");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n\f\v");
  return std::string(text.substr(first, last - first + 1));
}

ChangePlan refuse(ChangePlan plan, std::string text, Said said) {
  return block_change(std::move(plan.table), std::move(plan.change), std::move(text), std::move(said));
}

// The refusals of conversion losses, if any.
std::optional<ChangePlan> losses_refusal(ChangePlan& plan, const FieldDef& field, const FieldType& to,
                                         const RetypeTally& tally) {
  const std::string holds = type_plural(to);
  if (tally.lost > 0 && field.required) {
    return refuse(std::move(plan),
                  fmt::format("{} value(s) in '{}' cannot be held as {} and would be left empty, and the field is "
                              "required. Sort those out first, or make the field optional.",
                              tally.lost, field.display_name, holds),
                  add_said_part(said("change.requiredLoses",
                                     {{"count", std::to_string(tally.lost)}, {"field", field.display_name}}),
                                "holds", holds, holds_said(to)));
  }
  if (tally.repeats > 0) {
    return refuse(
        std::move(plan),
        fmt::format("'{}' allows no duplicates, and {} value(s) would repeat once held as {}.", field.display_name,
                    tally.repeats, holds),
        add_said_part(said("change.repeats", {{"count", std::to_string(tally.repeats)}, {"field", field.display_name}}),
                      "holds", holds, holds_said(to)));
  }
  return std::nullopt;
}

void take_tally(TypeChange& change, const RetypeTally& tally) {
  change.kept = tally.kept;
  change.lost = tally.lost;
  change.examples = tally.examples;
}

// A value default carried into the new type; one the type cannot hold is dropped.
std::optional<FieldDefault> default_for_type(const std::optional<FieldDefault>& value, const FieldType& to) {
  if (!value) return std::nullopt;
  if (const auto* plain = std::get_if<field_default::Value>(&*value)) {
    auto fitted = fit_value(plain->value, to);
    if (!fitted || fitted->is_null()) return std::nullopt;
    return field_default::Value{*fitted};
  }
  if (std::holds_alternative<field_default::Today>(*value)) {
    return field_kind(to) == FieldKind::date ? value : std::nullopt;
  }
  if (std::holds_alternative<field_default::Now>(*value)) {
    const FieldKind kind = field_kind(to);
    return kind == FieldKind::time || kind == FieldKind::timestamp ? value : std::nullopt;
  }
  return value;  // an expression stays as the column holds it
}

// A stored field given a new type.
// What reading the stored values ahead is for: to tell the person what a change would do, or
// only to carry it out, when the rebuild's own conversion counts them as it writes.
enum class Values { counted, counted_by_rebuild };

velk::Expected<ChangePlan, CoreError> check_retype(const Connection& db, const ChangeSettings& settings,
                                                   ChangePlan plan, const FieldDef& field, const FieldType& to,
                                                   Values values) {
  TypeChange& change = plan.change;
  const std::string& name = field.display_name;
  if (field.field_type == to || same_storage(field.field_type, to)) {
    auto filled = db.first_int64(fmt::format("SELECT count(*) FROM {} WHERE {} IS NOT NULL",
                                             quote_ident(plan.table.ident), quote_ident(field.ident)));
    if (!filled) return std::unexpected(CoreError(filled.error()));
    change.kept = static_cast<std::uint64_t>(filled->value_or(0));
    if (field.field_type != to) {
      FieldDef next = field;
      next.field_type = to;
      plan.new_field = std::move(next);
    }
    return plan;
  }
  if (!field.rules.empty()) {
    return refuse(std::move(plan),
                  fmt::format("'{}' has rules written in its current type. Remove them first, change the type, then "
                              "put them back in the new one.",
                              name),
                  said("change.hasRules", {{"field", name}}));
  }
  TableDef changed = plan.table;
  for (FieldDef& f : changed.fields) {
    if (f.ident == field.ident) f.field_type = to;
  }
  const std::string holds = type_plural(to);
  // A test that decides today and no longer would once the field holds the new type; one that
  // never worked is not this change's doing.
  const FieldAt at{plan.table, field.ident, settings.reads};
  const Decides was = decides_alone(plan.table);
  const Decides now = decides_alone(changed);
  auto tests = tests_where(db, plan.table.ident, [&](const Step& test) {
    return step_uses_field(test, at) && step_fits(test, plan.table, was) && !step_fits(test, changed, now);
  });
  if (!tests) return std::unexpected(tests.error());
  if (!tests->empty()) {
    auto [text, message] = read_by_test_refusal(
        fmt::format("'{}' is read by the {{test}} in {{uses}}, which would no longer work once it holds {} — change "
                    "the {{test}} first",
                    name, holds),
        add_said_part(said("change.readByTest", {{"field", name}}), "holds", holds, holds_said(to)), *tests);
    return refuse(std::move(plan), std::move(text), std::move(message));
  }
  auto broken = broken_formulas_and_rules(settings, plan.table, changed, field.ident);
  if (!broken) return std::unexpected(broken.error());
  if (!broken->empty()) {
    return refuse(
        std::move(plan),
        fmt::format("'{}' is used by {}, which would no longer work once it holds {} — change {} first.", name,
                    joined_texts(*broken), holds, broken->size() == 1 ? "that" : "those"),
        add_said_list(add_said_part(said("change.usedByRetyped", {{"field", name}}), "holds", holds, holds_said(to)),
                      "uses", said_items(*broken)));
  }
  ColumnRetype retype{field.ident, field.field_type, to, name, field.unique, {}};
  // Carrying a change out, the rebuild converts and counts in the same pass and is rolled back
  // on the same losses, so the values are read once, not twice.
  if (values == Values::counted) {
    auto tally = tally_retype(db, quote_ident(plan.table.ident), retype);
    if (!tally) return std::unexpected(tally.error());
    take_tally(change, *tally);
    if (auto refused = losses_refusal(plan, field, to, *tally)) return std::move(*refused);
  }
  FieldDef next = field;
  next.field_type = to;
  next.default_value = default_for_type(field.default_value, to);
  plan.new_field = std::move(next);
  plan.conversion = std::move(retype);
  return plan;
}

// A worked-out field becomes typed in, holding what its formula works out now.
velk::Expected<ChangePlan, CoreError> keep_values(const Connection& db, ChangePlan plan, const FieldDef& field,
                                                  const FieldType& to) {
  std::string source = quote_ident(plan.table.ident);
  if (field.summarises) {
    auto view = read_source_name(db, plan.table.ident);
    if (!view) return std::unexpected(view.error());
    source = *view;
  }
  ColumnRetype retype{field.ident, field.field_type, to, field.display_name, field.unique, {}};
  auto tally = tally_retype(db, source, retype);
  if (!tally) return std::unexpected(tally.error());
  take_tally(plan.change, *tally);
  if (auto refused = losses_refusal(plan, field, to, *tally)) return std::move(*refused);
  FieldDef next = field;
  next.field_type = to;
  next.calculated = false;
  next.formula.reset();
  next.summarises = false;
  next.required = false;
  next.default_value.reset();
  next.rules.clear();
  plan.new_field = std::move(next);
  if (field.summarises) {
    retype.source = fmt::format("(SELECT k.v FROM temp.{} k WHERE k.id = \"_id\")", quote_ident(kept_values_table));
  }
  plan.conversion = std::move(retype);
  return plan;
}

// A choice list of any table that picks its rows by a value of the field, which the new type
// could not hold: the list would be left empty.
velk::Expected<ChangePlan, CoreError> refuse_emptied_lists(const Connection& db, ChangePlan plan,
                                                           const FieldDef& field) {
  const FieldType& to = plan.new_field->field_type;
  TableDef changed = plan.table;
  for (FieldDef& f : changed.fields) {
    if (f.ident == field.ident) f.field_type = to;
  }
  auto lists = list_rules_on_field(db, plan.table.ident, field.ident);
  if (!lists) return std::unexpected(lists.error());
  for (const auto& [list_table, list_field] : *lists) {
    const ListFrom* from = list_source_of(list_field);
    if (from == nullptr || !from->when || from->when->field != field.ident) continue;
    if (list_when_to_sql(from->when, changed)) continue;
    const std::string holds = type_plural(to);
    const std::string value = value_text(from->when->value);
    return refuse(std::move(plan),
                  fmt::format("'{0}' chooses the rows of the list for '{1}' in '{2}': the rows where it holds '{3}'. "
                              "Once it holds {4}, it could not hold '{3}', and the list would be empty. Change that "
                              "list first.",
                              field.display_name, list_field.display_name, list_table.display_name, value, holds),
                  add_said_part(said("change.choosesList", {{"field", field.display_name},
                                                            {"list", list_field.display_name},
                                                            {"table", list_table.display_name},
                                                            {"value", value}}),
                                "holds", holds, holds_said(to)));
  }
  return plan;
}

// A relationship the new type would leave unable to meet refuses the change, so that no related
// panel fails later on a join that was stored; then the designs that go with the change are told.
velk::Expected<ChangePlan, CoreError> refuse_broken_joins(const Connection& db, ChangePlan plan) {
  const FieldDef& next = *plan.new_field;
  auto broken = join_broken_by_retype(db, plan.table, next.ident, next.field_type);
  if (!broken) return std::unexpected(broken.error());
  if (*broken) return refuse(std::move(plan), std::move((*broken)->text), std::move((*broken)->said));
  const FieldDef* was = field_by_ident(plan.table, next.ident);
  if (was == nullptr) return plan;
  TableDef after = plan.table;
  for (FieldDef& f : after.fields) {
    if (f.ident == next.ident) f = next;
  }
  auto goes = retyped_design_uses(db, after, next.ident, was->field_type, next.field_type);
  if (!goes) return std::unexpected(goes.error());
  for (ChangeUse& use : *goes) plan.change.goes.push_back(std::move(use.said));
  return plan;
}

velk::Expected<ChangePlan, CoreError> plan_field_change(const Database& database, const ChangeSettings& settings,
                                                        std::string_view table, std::string_view ident,
                                                        const FieldChangeRequest& request,
                                                        Values values = Values::counted) {
  const Connection& db = database.connection;
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  const FieldDef* found = field_by_ident(*def, ident);
  if (found == nullptr) return std::unexpected(CoreError::invalid(fmt::format("no field '{}' in '{}'", ident, table)));
  const FieldDef field = *found;
  auto usage = field_usage_of(database, table, ident, settings);
  if (!usage) return std::unexpected(usage.error());
  auto records = db.first_int64("SELECT count(*) FROM " + quote_ident(table));
  if (!records) return std::unexpected(CoreError(records.error()));
  TypeChange change;
  change.field = field.display_name;
  change.from = field.field_type;
  change.to = request.formula ? field.field_type : request.to;
  change.records = static_cast<std::uint64_t>(records->value_or(0));
  change.usage = std::move(*usage);
  auto planned = [&]() -> velk::Expected<ChangePlan, CoreError> {
    if (request.formula) {
      return analyse_change(db, settings, std::move(*def), field, trimmed(*request.formula), std::move(change));
    }
    ChangePlan plan{std::nullopt, std::move(change), std::move(*def), std::nullopt, {}};
    if (field.calculated || field.summarises) {
      if (request.keep_values) return keep_values(db, std::move(plan), field, request.to);
      return refuse(std::move(plan),
                    fmt::format("'{}' is worked out from a formula, and holds whatever the formula says. Change the "
                                "formula instead.",
                                field.display_name),
                    said("change.formula", {{"field", field.display_name}}));
    }
    return check_retype(db, settings, std::move(plan), field, request.to, values);
  }();
  if (!planned || planned->change.blocked || !planned->new_field) return planned;
  auto listed = refuse_emptied_lists(db, std::move(*planned), field);
  if (!listed || listed->change.blocked || !listed->new_field) return listed;
  return refuse_broken_joins(db, std::move(*listed));
}

bool keeps_counter(const FieldDef& next, const Counter& counter) {
  if (next.calculated) return false;
  const FieldKind kind = field_kind(next.field_type);
  return kind == FieldKind::text || (kind == FieldKind::integer && counter.letters.empty() && counter.digits == 0);
}

CoreError refusal_of(const TypeChange& change) {
  CoreError refusal = CoreError::invalid(change.blocked.value_or("the change cannot be made"));
  return change.blocked_said ? with_said(refusal, *change.blocked_said) : refusal;
}

}  // namespace

velk::Expected<TypeChange, CoreError> check_field_type(const Database& db, std::string_view table,
                                                       std::string_view field, const FieldChangeRequest& request,
                                                       const ChangeSettings& settings) {
  auto plan = plan_field_change(db, settings, table, field, request);
  if (!plan) return std::unexpected(plan.error());
  return std::move(plan->change);
}

velk::Expected<TypeChange, CoreError> change_field_type(const Database& database, std::string_view table,
                                                        std::string_view ident, const FieldChangeRequest& request,
                                                        const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto plan = plan_field_change(database, settings, table, ident, request, Values::counted_by_rebuild);
  if (!plan) return std::unexpected(plan.error());
  TypeChange& change = plan->change;
  if (change.blocked) return std::unexpected(refusal_of(change));
  if (!plan->new_field) return change;
  const FieldDef* found = field_by_ident(plan->table, ident);
  if (found == nullptr) return std::unexpected(CoreError::invalid(fmt::format("no field '{}' in '{}'", ident, table)));
  const FieldDef old = *found;
  FieldDef next = *plan->new_field;
  if (old.counts && !keeps_counter(next, *old.counts)) next.counts.reset();
  TableDef def = plan->table;
  for (FieldDef& f : def.fields) {
    if (f.ident == ident) f = next;
  }
  const bool metadata_only = !old.calculated && !next.calculated && same_storage(old.field_type, next.field_type);
  const bool summary_to_summary = (old.calculated || next.calculated) && old.summarises && next.summarises;

  auto fk = ForeignKeysOff::begin(db);
  if (!fk) return std::unexpected(fk.error());
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  const std::string kept = "temp." + quote_ident(kept_values_table);
  const bool reads_kept = plan->conversion && !plan->conversion->source.empty();
  if (reads_kept) {
    // The view is dropped during the rebuild, so the summaries it works out are kept aside first.
    auto view = read_source_name(db, table);
    if (!view) return std::unexpected(view.error());
    if (auto done = run->run("DROP TABLE IF EXISTS " + kept); !done) return std::unexpected(done.error());
    if (auto done = run->run("CREATE TEMP TABLE " + quote_ident(kept_values_table) + " (id INTEGER PRIMARY KEY, v)");
        !done) {
      return std::unexpected(done.error());
    }
    if (auto done =
            run->run(fmt::format("INSERT INTO {} (id, v) SELECT \"_id\", {} FROM {}", kept, quote_ident(ident), *view));
        !done) {
      return std::unexpected(done.error());
    }
  }
  if (!metadata_only && !summary_to_summary) {
    auto old_columns = table_column_names(db, table);
    if (!old_columns) return std::unexpected(old_columns.error());
    const bool stamped = holds_stamps(*old_columns);
    auto rebuilt = rebuild_table(*run, def, {}, plan->conversion);
    if (!rebuilt) return std::unexpected(rebuilt.error());
    if (*rebuilt) {
      // The values may have changed since the check; the counts told are those written.
      const RetypeTally& tally = **rebuilt;
      take_tally(change, tally);
      if (tally.refused || (tally.lost > 0 && old.required) || tally.repeats > 0) {
        auto again = plan_field_change(database, settings, table, ident, request);
        return std::unexpected(again && again->change.blocked ? refusal_of(again->change)
                                                              : CoreError::invalid("the values no longer fit"));
      }
    }
    // A formula now works these records out anew: each gets a new version and its history.
    if (auto done = record_value_changes(*run, table, ident, plan->replaced, stamped); !done) {
      return std::unexpected(done.error());
    }
  }
  if (reads_kept) {
    if (auto done = run->run("DROP TABLE " + kept); !done) return std::unexpected(done.error());
  }
  auto meta = run->run(
      "UPDATE _sys_field_meta SET type_tag = ?3, type_json = ?4, formula = ?5, rules = ?6\n"
      "             WHERE table_ident = ?1 AND field_ident = ?2",
      std::string(table), std::string(ident), std::string(field_type_kind_name(next.field_type)),
      field_type_to_stored(next.field_type, next.shown), next.formula, rules_to_json(next.rules));
  if (!meta) return std::unexpected(meta.error());
  if (db.changes() == 0) {
    if (auto done = run->step("INSERT INTO _sys_field_meta"); !done) return std::unexpected(done.error());
    if (auto done = insert_field_meta(db, field_meta_row_of(table, next)); !done) return std::unexpected(done.error());
  }
  if (old.counts && !next.counts) {
    if (auto done = run->step("UPDATE _sys_field_meta SET counts"); !done) return std::unexpected(done.error());
    if (auto done = store_counter(db, field_meta_row_of(table, next), std::nullopt); !done) {
      return std::unexpected(done.error());
    }
  }
  // A summary has no column and is worked out in the views, which the rebuild made while the
  // metadata still held the field's old form: they are made again from the new one.
  if (next.summarises) {
    if (auto done = rebuild_all_views(db, settings.compile); !done) return std::unexpected(done.error());
  }
  // In the same transaction, so no design is left describing a type the field no longer has.
  if (auto done = carry_type_change(*run, plan->table, def, ident, old.field_type, next.field_type); !done) {
    return std::unexpected(done.error());
  }
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  return change;
}

}  // namespace velk::core::schema_change
