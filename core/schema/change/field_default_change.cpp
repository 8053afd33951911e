// Setting a field's starting value or counter.
#include "core/schema/change/field_default_change.hpp"

#include <fmt/format.h>

#include "core/db/counter_storage.hpp"
#include "core/db/quote.hpp"
#include "core/schema/change/default_on_list.hpp"
#include "core/schema/change/field_flags.hpp"
#include "core/schema/change/rebuild_table.hpp"
#include "core/schema/field_meta_write.hpp"
#include "core/schema/load_table_def.hpp"
#include "core/schema/refusals.hpp"
#include "core/schema/table_lookup.hpp"
#include "core/schema/type_words.hpp"
#include "core/value/field_kind.hpp"

namespace velk::core {
namespace {

constexpr std::int64_t most_start = 999'999'999'999;
constexpr std::int64_t most_step = 1'000'000;

// The table and field a starting value or counter is set on; nothing can start a worked-out field.
std::expected<std::pair<TableDef, FieldDef>, CoreError> field_for_default(const Connection& db,
                                                                          std::string_view table,
                                                                          std::string_view ident) {
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  const FieldDef* field = field_by_ident(*def, ident);
  if (field == nullptr) return std::unexpected(no_such_field(ident, table));
  if (field->calculated) {
    return std::unexpected(refusal(fmt::format("'{}' is worked out from other fields, so it holds whatever the formula "
                                               "says from the moment the record exists. There is nothing for it to "
                                               "start out as.",
                                               field->display_name),
                                   said("default.formula", {{"field", field->display_name}})));
  }
  FieldDef copy = *field;
  return std::pair{std::move(*def), std::move(copy)};
}

// The counter's own settings against the field; the numbering area refines these.
std::expected<void, CoreError> check_counter_settings(const Counter& counter, const FieldDef& field) {
  const FieldKind kind = field_kind(field.field_type);
  if (kind != FieldKind::text && kind != FieldKind::integer) {
    const std::string holds = type_plural(field.field_type);
    return std::unexpected(refusal(fmt::format("'{}' holds {}, so it cannot count.", field.display_name, holds),
                                   add_said_part(said("counter.wrongType", {{"field", field.display_name}}), "holds",
                                                 holds, holds_said(field.field_type))));
  }
  if (!counter.letters.empty() && kind != FieldKind::text) {
    return std::unexpected(refusal(fmt::format("Only a text field can have letters in front of its number, and '{}' "
                                               "holds whole numbers.",
                                               field.display_name),
                                   said("counter.lettersNeedText", {{"field", field.display_name}})));
  }
  if (counter.start < 0 || counter.start > most_start) {
    return std::unexpected(refusal("Start at has to be a whole number from 0 to 999,999,999,999.", said("counter.start")));
  }
  if (counter.step < 1 || counter.step > most_step) {
    return std::unexpected(refusal("Count up by has to be a whole number from 1 to 1,000,000.", said("counter.step")));
  }
  return {};
}

bool same_setting(const Counter& a, const Counter& b) {
  return a.start == b.start && a.step == b.step && a.letters == b.letters && a.digits == b.digits;
}

// The next number to hand out: after the highest number a whole-number field already holds.
std::expected<std::int64_t, CoreError> next_number(const Connection& db, std::string_view table, const FieldDef& field,
                                                   const Counter& counter) {
  if (field_kind(field.field_type) != FieldKind::integer) return counter.start;
  auto highest = db.first_int64(fmt::format("SELECT max({}) FROM {}", quote_ident(field.ident), quote_ident(table)));
  if (!highest) return std::unexpected(CoreError(highest.error()));
  if (!*highest || **highest < counter.start) return counter.start;
  return **highest > INT64_MAX - counter.step ? INT64_MAX : **highest + counter.step;
}

}  // namespace

std::expected<void, CoreError> set_field_default_value(const Database& database, std::string_view table,
                                                       std::string_view ident,
                                                       const std::optional<FieldDefault>& value,
                                                       const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto found = field_for_default(db, table, ident);
  if (!found) return std::unexpected(found.error());
  auto& [def, field] = *found;
  if (value == field.default_value) return {};
  TableDef next = def;
  for (FieldDef& f : next.fields) {
    if (f.ident != ident) continue;
    f.default_value = value;
    if (auto ok = check_default_on_list(db, f); !ok) return ok;
  }
  // The rebuild checks the starting value against the type before it writes anything.
  return rebuild_change(database, next, settings);
}

std::expected<void, CoreError> set_field_counter(const Database& database, std::string_view table,
                                                 std::string_view ident, const std::optional<Counter>& given,
                                                 const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto found = field_for_default(db, table, ident);
  if (!found) return std::unexpected(found.error());
  auto& [def, field] = *found;
  if (!given) {
    if (!field.counts) return {};
    auto run = ChangeRun::begin(db, settings);
    if (!run) return std::unexpected(run.error());
    if (auto counted = run->step("UPDATE _sys_field_meta SET counts"); !counted) return counted;
    if (auto done = store_counter(db, field_meta_row_of(table, field), std::nullopt); !done) return done;
    return run->commit();
  }
  Counter counter = *given;
  counter.next.reset();
  if (field_kind(field.field_type) != FieldKind::text) counter.digits = 0;
  if (auto ok = check_counter_settings(counter, field); !ok) return ok;
  if (field.counts && same_setting(*field.counts, counter) && field.unique && !field.default_value) return {};
  auto next = next_number(db, table, field, counter);
  if (!next) return std::unexpected(next.error());
  // Uniqueness, the starting value taken away and the counter are one change: the steps below
  // run inside this transaction, so a failure of any leaves the field as it was.
  auto fk = ForeignKeysOff::begin(db);
  if (!fk) return std::unexpected(fk.error());
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (!field.unique) {
    if (auto done = set_field_unique(database, table, ident, settings); !done) return done;
  }
  if (field.default_value) {
    if (auto done = set_field_default_value(database, table, ident, std::nullopt, settings); !done) return done;
  }
  counter.next = *next;
  if (auto counted = run->step("UPDATE _sys_field_meta SET counts"); !counted) return counted;
  if (auto done = store_counter(db, field_meta_row_of(table, field), counter); !done) return done;
  return run->commit();
}

}  // namespace velk::core
