// Numbering the records whose counter field is empty.
#include "core/data/writing/numbering_runs.hpp"

#include <fmt/format.h>

#include "core/data/writing/audit_columns.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/data/writing/row_checks.hpp"
#include "core/db/system_tables/counter_storage.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/fields/field_for_default.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/saturating_sum.hpp"
#include "core/value/text/utf8.hpp"
#include "core/variable/counter_checks.hpp"
#include "core/variable/counter_value.hpp"

namespace velk::core::data {
namespace {

bool is_text(const FieldDef& field) { return std::holds_alternative<field_type::Text>(field.field_type); }

std::string empty_test(const std::string& col) { return "(" + col + " IS NULL OR " + col + " = '')"; }

std::string filter_sql(const std::optional<std::string>& row_filter) {
  return row_filter ? " AND (" + *row_filter + ")" : "";
}

template <class... Args>
velk::Expected<std::optional<std::int64_t>, CoreError> query_number(const Connection& db, const std::string& sql,
                                                                    const Args&... args) {
  auto n = db.first_int64(sql, args...);
  if (!n) return std::unexpected(CoreError(n.error()));
  return *n;
}

// The value expression over temp.numbering's k.n: the number itself, or the bound letters
// followed by the number with its zeros. Letters are bound, never written into the SQL.
std::string value_sql(const Counter& counter, const FieldDef& field, int letters_param) {
  if (!is_text(field)) return "k.n";
  const std::string format = counter.digits != 0 ? "%0" + std::to_string(counter.digits) + "d" : "%d";
  return fmt::format("?{} || printf('{}', k.n)", letters_param, format);
}

}  // namespace

Counter working_counter(const Counter& counter, const FieldDef& field) {
  Counter work = counter;
  work.next.reset();
  if (!is_text(field)) work.digits = 0;
  return work;
}

velk::Expected<std::int64_t, CoreError> inspect_numbering(const Connection& db, std::string_view table,
                                                          std::string_view source, const FieldDef& field,
                                                          const Counter& counter,
                                                          const std::optional<std::string>& row_filter) {
  std::int64_t first = counter.start;
  auto stored = read_counter(db, table, field.ident);
  if (!stored) return std::unexpected(stored.error());
  if (*stored && (*stored)->letters == counter.letters && (*stored)->next) first = std::max(first, *(*stored)->next);
  auto reached = read_counter_checked(db, table, field.ident, counter.letters);
  if (!reached) return std::unexpected(reached.error());
  if (*reached) first = std::max(first, **reached);
  const std::string col = quote_ident(field.ident);
  velk::Expected<std::optional<std::int64_t>, CoreError> largest;
  if (is_text(field)) {
    const auto length = static_cast<std::int64_t>(utf8_length(counter.letters));
    largest =
        query_number(db,
                     fmt::format("SELECT max(CAST(substr({0}, ?1) AS INTEGER)) FROM {1} WHERE {0} >= ?2 AND {0} < ?3 "
                                 "AND length({0}) BETWEEN ?4 AND ?5 AND substr({0}, ?1) NOT GLOB '*[^0-9]*'{2}",
                                 col, source, filter_sql(row_filter)),
                     length + 1, counter.letters + "0", counter.letters + ":", length + 1, length + 18);
  } else {
    largest = query_number(db, fmt::format("SELECT max({0}) FROM {1} WHERE {0} BETWEEN -9223372036854775808 AND "
                                           "9223372036854775807{2}",
                                           col, source, filter_sql(row_filter)));
  }
  if (!largest) return std::unexpected(largest.error());
  if (*largest) first = std::max(first, saturating_add(**largest, counter.step));
  return first;
}

velk::Expected<std::int64_t, CoreError> inspect_numbering_of_table(const Connection& db, std::string_view table,
                                                                   const FieldDef& field, const Counter& counter) {
  return inspect_numbering(db, table, quote_ident(table), field, counter, std::nullopt);
}

velk::Expected<std::int64_t, CoreError> empty_record_count(const Connection& db, std::string_view table,
                                                           const FieldDef& field) {
  auto empty = query_number(
      db, fmt::format("SELECT count(*) FROM {} WHERE {}", quote_ident(table), empty_test(quote_ident(field.ident))));
  if (!empty) return std::unexpected(empty.error());
  return empty->value_or(0);
}

velk::Expected<NumberingCheck, CoreError> check_numbering(const Connection& db, std::string_view table,
                                                          std::string_view ident, const Counter& proposed,
                                                          const std::optional<std::string>& row_filter) {
  auto found = field_for_default(db, table, ident);
  if (!found) return std::unexpected(found.error());
  const FieldDef& field = found->second;
  const Counter counter = working_counter(proposed, field);
  if (auto ok = check_counter_settings(counter, field.display_name, field.field_type); !ok) {
    return std::unexpected(ok.error());
  }
  std::string source = quote_ident(table);
  if (row_filter) {
    auto read = read_source_name(db, table);
    if (!read) return std::unexpected(read.error());
    source = *read;
  }
  auto first = inspect_numbering(db, table, source, field, counter, row_filter);
  if (!first) return std::unexpected(first.error());
  const std::string col = quote_ident(field.ident);
  auto empty = query_number(
      db, fmt::format("SELECT count(*) FROM {} WHERE {}{}", source, empty_test(col), filter_sql(row_filter)));
  if (!empty) return std::unexpected(empty.error());
  const std::int64_t waiting = empty->value_or(0);
  if (auto ok = check_counter_for_field(counter, field, *first, waiting); !ok) return std::unexpected(ok.error());
  std::int64_t repeats = 0;
  if (!field.unique) {
    auto counted = query_number(db, fmt::format("SELECT count(*) FROM (SELECT 1 FROM {0} WHERE {1} IS NOT NULL{2} "
                                                "GROUP BY {1} HAVING count(*) > 1)",
                                                source, col, filter_sql(row_filter)));
    if (!counted) return std::unexpected(counted.error());
    repeats = counted->value_or(0);
  }
  NumberingCheck check;
  check.next = counter_value(counter, field.field_type, *first);
  check.empty = static_cast<std::uint64_t>(waiting);
  if (waiting >= 1) check.last = nth_counter_value(counter, field, *first, static_cast<std::uint64_t>(waiting));
  check.repeats = static_cast<std::uint64_t>(repeats);
  return check;
}

velk::Expected<NumberedRecords, CoreError> number_records(const Connection& db, std::string_view table,
                                                          std::string_view ident, const Caller& caller,
                                                          const HeldRecords& held) {
  auto found = field_for_default(db, table, ident);
  if (!found) return std::unexpected(found.error());
  const auto& [def, field] = *found;
  if (!field.counts) {
    return std::unexpected(
        with_said(CoreError::invalid(
                      fmt::format("'{}' does not number its records. Choose \u201cThe next number\u2026\u201d as its "
                                  "starting value first.",
                                  field.display_name)),
                  said("counter.notNumbered", {{"field", field.display_name}})));
  }
  const Counter counter = working_counter(*field.counts, field);
  // The stored counter is read from the file as it is, so a hand-edited one is checked again.
  if (auto ok = check_counter_settings(counter, field.display_name, field.field_type); !ok) {
    return std::unexpected(ok.error());
  }
  const std::string tab = quote_ident(table);
  const std::string col = quote_ident(field.ident);
  for (const auto& [id, holder] : held) {
    auto waiting =
        query_number(db, fmt::format("SELECT count(*) FROM {} WHERE \"_id\" = ?1 AND {}", tab, empty_test(col)), id);
    if (!waiting) return std::unexpected(waiting.error());
    if (waiting->value_or(0) > 0) return std::unexpected(held_record_refusal(db, table, def, id, holder));
  }
  auto audit = has_audit_columns(db, table);
  if (!audit) return std::unexpected(audit.error());
  auto keeps = has_history_table(db);
  if (!keeps) return std::unexpected(keeps.error());

  const ChangeSettings settings;
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  auto first = inspect_numbering_of_table(db, table, field, counter);
  if (!first) return std::unexpected(first.error());
  if (auto made = run->step("CREATE TEMP TABLE numbering"); !made) return std::unexpected(made.error());
  if (auto made = db.exec("DROP TABLE IF EXISTS temp.numbering; "
                          "CREATE TEMP TABLE numbering (id INTEGER PRIMARY KEY, n INTEGER NOT NULL);");
      !made) {
    return std::unexpected(CoreError(made.error()));
  }
  if (auto filled = run->run(fmt::format("INSERT INTO temp.numbering (id, n) SELECT \"_id\", ?1 + ?2 * (row_number() "
                                         "OVER (ORDER BY \"_id\") - 1) FROM {} WHERE {}",
                                         tab, empty_test(col)),
                             *first, counter.step);
      !filled) {
    return std::unexpected(filled.error());
  }
  auto counted = query_number(db, "SELECT count(*) FROM temp.numbering");
  if (!counted) return std::unexpected(counted.error());
  const std::int64_t count = counted->value_or(0);
  if (auto ok = check_counter_for_field(counter, field, *first, count); !ok) return std::unexpected(ok.error());
  if (count > 0) {
    const std::string audit_sql = *audit ? ", \"_updated_at\" = datetime('now'), \"_updated_by\" = ?1" : "";
    auto update =
        run->prepare(fmt::format("UPDATE {0} SET {1} = {2}, \"_version\" = \"_version\" + 1{3} FROM "
                                 "temp.numbering AS k WHERE {0}.\"_id\" = k.id",
                                 tab, col, value_sql(counter, field, 2), audit_sql));
    if (!update) return std::unexpected(update.error());
    if (*audit) update->bind(1, caller.name);
    if (is_text(field)) update->bind(2, counter.letters);
    auto updated = update->run();
    if (!updated) return std::unexpected(explain_constraint_failure(def, CoreError(updated.error())));
    if (*keeps) {
      const std::string type_word = is_text(field) ? "text" : "integer";
      const std::optional<std::int64_t> user =
          caller.full_rights ? std::nullopt : std::optional<std::int64_t>(caller.user_id);
      auto note =
          run->prepare(fmt::format("INSERT INTO _sys_history (table_ident, row_id, field_ident, at, \"by\", "
                                   "by_user_id, old, new, kind) SELECT ?1, k.id, ?2, datetime('now'), ?3, ?4, "
                                   "NULL, json_object('type', '{}', 'value', {}), 'changed' FROM "
                                   "temp.numbering AS k ORDER BY k.id",
                                   type_word, value_sql(counter, field, 5)));
      if (!note) return std::unexpected(note.error());
      note->bind_all(std::string(table), field.ident, caller.name, user);
      if (is_text(field)) note->bind(5, counter.letters);
      if (auto noted = note->run(); !noted) return std::unexpected(CoreError(noted.error()));
    }
  }
  NumberedRecords out;
  {
    // Finished before the table it reads is dropped.
    auto ids = db.prepare("SELECT id FROM temp.numbering ORDER BY id");
    if (!ids) return std::unexpected(CoreError(ids.error()));
    while (true) {
      auto row = ids->step();
      if (!row) return std::unexpected(CoreError(row.error()));
      if (!*row) break;
      out.ids.push_back(ids->column_int64(0));
    }
  }
  if (auto dropped = run->run("DROP TABLE temp.numbering"); !dropped) return std::unexpected(dropped.error());
  Counter stored = counter;
  stored.next = nth_counter_number(*first, counter.step, static_cast<std::uint64_t>(count) + 1);
  if (auto counted_step = run->step("UPDATE _sys_field_meta SET counts"); !counted_step) {
    return std::unexpected(counted_step.error());
  }
  if (auto kept = store_counter(db, field_meta_row_of(table, field), stored); !kept)
    return std::unexpected(kept.error());
  if (auto done = run->commit(); !done) return std::unexpected(done.error());
  out.numbered.count = static_cast<std::uint64_t>(count);
  if (count > 0) {
    out.numbered.first = counter_value(counter, field.field_type, *first);
    out.numbered.last = nth_counter_value(counter, field, *first, static_cast<std::uint64_t>(count));
  }
  return out;
}

}  // namespace velk::core::data
