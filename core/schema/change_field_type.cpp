// Changing a field's type: the check of what it would do, and the change itself.
#include <fmt/format.h>

#include "core/db/counter_storage.hpp"
#include "core/db/quote.hpp"
#include "core/schema/field_changes.hpp"
#include "core/schema/field_kind.hpp"
#include "core/schema/field_meta_write.hpp"
#include "core/schema/load_table_def.hpp"
#include "core/schema/rebuild_table.hpp"
#include "core/schema/retype_values.hpp"
#include "core/schema/table_lookup.hpp"
#include "core/schema/type_words.hpp"
#include "core/value/fit_value.hpp"
#include "core/value/said_build.hpp"

namespace velk::core {
namespace {


struct Plan {
  TableDef table;
  FieldDef field;
  TypeChange change;
};

std::expected<Plan, CoreError> plan_retype(const Connection& db, std::string_view table, std::string_view ident,
                                           const FieldType& to) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  const FieldDef* field = field_by_ident(*def, ident);
  if (field == nullptr) return std::unexpected(CoreError::invalid(fmt::format("no field '{}' in '{}'", ident, table)));
  Plan plan{*def, *field, TypeChange{}};
  TypeChange& change = plan.change;
  change.field = field->display_name;
  change.from = field->field_type;
  change.to = to;
  auto records = db.first_int64("SELECT count(*) FROM " + quote_ident(table));
  if (!records) return std::unexpected(CoreError(records.error()));
  change.records = static_cast<std::uint64_t>(records->value_or(0));
  const auto block = [&](std::string text, Said said) {
    change.blocked = std::move(text);
    change.blocked_said = std::move(said);
  };
  if (field->calculated || field->summarises) {
    block(fmt::format("'{}' is worked out from a formula, and holds whatever the formula says. Change the formula "
                      "instead.",
                      field->display_name),
          said("change.formula", {{"field", field->display_name}}));
    return plan;
  }
  if (field->field_type == to || same_storage(field->field_type, to)) {
    auto filled = db.first_int64(fmt::format("SELECT count({}) FROM {}", quote_ident(ident), quote_ident(table)));
    if (!filled) return std::unexpected(CoreError(filled.error()));
    change.kept = static_cast<std::uint64_t>(filled->value_or(0));
    return plan;
  }
  if (!field->rules.empty()) {
    block(fmt::format("'{}' has rules written in its current type. Remove them first, change the type, then put them "
                      "back in the new one.",
                      field->display_name),
          said("change.hasRules", {{"field", field->display_name}}));
    return plan;
  }
  auto tally = tally_retype(db, table, ColumnRetype{field->ident, field->field_type, to, field->display_name, field->unique});
  if (!tally) return std::unexpected(tally.error());
  change.kept = tally->kept;
  change.lost = tally->lost;
  change.examples = tally->examples;
  const std::string holds = type_plural(to);
  if (tally->lost > 0 && field->required) {
    block(fmt::format("{} value(s) in '{}' cannot be held as {} and would be left empty, and the field is required. "
                      "Sort those out first, or make the field optional.",
                      tally->lost, field->display_name, holds),
          add_said_part(said("change.requiredLoses",
                             {{"count", std::to_string(tally->lost)}, {"field", field->display_name}}),
                        "holds", holds, holds_said(to)));
  } else if (tally->repeats > 0) {
    block(fmt::format("'{}' allows no duplicates, and {} value(s) would repeat once held as {}.", field->display_name,
                      tally->repeats, holds),
          add_said_part(said("change.repeats", {{"count", std::to_string(tally->repeats)}, {"field", field->display_name}}),
                        "holds", holds, holds_said(to)));
  }
  return plan;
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

bool keeps_counter(const FieldType& type, const Counter& counter) {
  const FieldKind kind = field_kind(type);
  return kind == FieldKind::text || (kind == FieldKind::integer && counter.letters.empty() && counter.digits == 0);
}

}  // namespace

std::expected<TypeChange, CoreError> check_field_type(const Database& db, std::string_view table,
                                                      std::string_view field, const FieldType& to) {
  auto plan = plan_retype(db.connection, table, field, to);
  if (!plan) return std::unexpected(plan.error());
  return plan->change;
}

std::expected<TypeChange, CoreError> change_field_type(const Database& database, std::string_view table,
                                                       std::string_view ident, const FieldType& to,
                                                       const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto plan = plan_retype(db, table, ident, to);
  if (!plan) return std::unexpected(plan.error());
  TypeChange& change = plan->change;
  if (change.blocked) {
    CoreError refusal = CoreError::invalid(*change.blocked);
    return std::unexpected(change.blocked_said ? with_said(refusal, *change.blocked_said) : refusal);
  }
  const FieldDef& old = plan->field;
  if (old.field_type == to) return change;

  FieldDef next = old;
  next.field_type = to;
  next.default_value = default_for_type(old.default_value, to);
  if (old.counts && !keeps_counter(to, *old.counts)) next.counts.reset();
  TableDef def = plan->table;
  for (FieldDef& f : def.fields) {
    if (f.ident == ident) f = next;
  }

  auto fk = ForeignKeysOff::begin(db);
  if (!fk) return std::unexpected(fk.error());
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (!same_storage(old.field_type, to)) {
    auto rebuilt = rebuild_table(*run, def, {}, ColumnRetype{old.ident, old.field_type, to, old.display_name, old.unique});
    if (!rebuilt) return std::unexpected(rebuilt.error());
    // The values may have changed since the check; the counts told are those written.
    const RetypeTally& tally = **rebuilt;
    change.kept = tally.kept;
    change.lost = tally.lost;
    change.examples = tally.examples;
    if (tally.refused || (tally.lost > 0 && old.required) || tally.repeats > 0) {
      auto again = plan_retype(db, table, ident, to);
      CoreError refusal = CoreError::invalid(again && again->change.blocked ? *again->change.blocked
                                                                            : std::string("the values no longer fit"));
      if (again && again->change.blocked_said) refusal = with_said(refusal, *again->change.blocked_said);
      return std::unexpected(refusal);
    }
  }
  auto meta = run->run(
      "UPDATE _sys_field_meta SET type_tag = ?3, type_json = ?4, formula = ?5, rules = ?6\n"
      "             WHERE table_ident = ?1 AND field_ident = ?2",
      std::string(table), std::string(ident), std::string(field_type_kind_name(to)), type_json(to, next.shown),
      next.formula, rules_json(next.rules));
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
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  return change;
}

}  // namespace velk::core
