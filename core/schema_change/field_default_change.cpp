// Setting a field's starting value or counter.
#include "core/schema_change/field_default_change.hpp"

#include <fmt/format.h>

#include "core/data/writing/numbering_runs.hpp"
#include "core/db/system_tables/counter_storage.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/schema_change/default_on_list.hpp"
#include "core/schema_change/field_flags.hpp"
#include "core/schema_change/rebuild_table.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/fields/field_for_default.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/variable/counter_checks.hpp"

namespace velk::core::schema_change {
namespace {

bool same_setting(const Counter& a, const Counter& b) {
  return a.start == b.start && a.step == b.step && a.letters == b.letters && a.digits == b.digits;
}

}  // namespace

velk::Expected<void, CoreError> set_field_default_value(const Database& database, std::string_view table,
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

velk::Expected<void, CoreError> set_field_counter(const Database& database, std::string_view table,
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
  if (auto ok = check_counter_settings(counter, field.display_name, field.field_type); !ok) return ok;
  if (field.counts && same_setting(*field.counts, counter) && field.unique && !field.default_value) return {};
  auto next = inspect_numbering_of_table(db, table, field, counter);
  if (!next) return std::unexpected(next.error());
  // The records already there are not numbered now, but numbering them later must fit the field.
  auto empty = empty_record_count(db, table, field);
  if (!empty) return std::unexpected(empty.error());
  if (auto fits = check_counter_for_field(counter, field, *next, *empty); !fits) return fits;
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

}  // namespace velk::core::schema_change
