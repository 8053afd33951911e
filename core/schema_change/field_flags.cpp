// Making a field unique or not, required or optional.
#include "core/schema_change/field_flags.hpp"

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/db/system_tables/schema_queries.hpp"
#include "core/schema_change/rebuild_table.hpp"
#include "core/schema_change/unique_messages.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/sql/stored_value.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/fields/field_kind.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::schema_change {
namespace {

constexpr std::int64_t example_limit = 5;

CoreError summary_refusal(const FieldDef& field) {
  return refusal(fmt::format("'{}' summarises other records, so it cannot be required or unique — it is whatever "
                             "those records add up to.",
                             field.display_name),
                 said("schema.summaryRequired", {{"field", field.display_name}}));
}

// null, or a text of spaces only, for text; null for every other kind.
std::string empty_test(const FieldDef& field) {
  const std::string f = quote_ident(field.ident);
  const FieldKind kind = field_kind(field.field_type);
  if (kind == FieldKind::text || kind == FieldKind::memo) return fmt::format("{0} IS NULL OR trim({0}) = ''", f);
  return f + " IS NULL";
}

velk::Expected<void, CoreError> refuse_repeats(const Connection& db, const TableDef& def, const FieldDef& field,
                                               std::int64_t repeating) {
  const std::string t = quote_ident(def.ident);
  const std::string f = quote_ident(field.ident);
  auto stmt =
      db.prepare(fmt::format("SELECT {1}, count(*) FROM {0} WHERE {1} IS NOT NULL GROUP BY {1} "
                             "HAVING count(*) > 1 ORDER BY count(*) DESC, {1} LIMIT {2}",
                             t, f, example_limit));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  std::vector<Repeat> repeats;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    repeats.push_back({value_text(value_from_column(field.field_type, stored_value(*stmt, 0))), stmt->column_int64(1)});
  }
  std::vector<SaidItem> items = unique_repeat_items(repeats);
  if (auto more = list_more(static_cast<std::uint64_t>(repeating), items.size())) items.push_back(*more);
  const std::string values = item_texts(items);
  std::string text =
      repeating == 1 ? fmt::format(
                           "more than one record in '{}' already has the same {} — {}. Sort that out first, and then "
                           "nothing can add another.",
                           def.display_name, field.display_name, values)
                     : fmt::format(
                           "{} values of {} are each on more than one record in '{}' — {}. Sort those out first, and "
                           "then nothing can add another.",
                           repeating, field.display_name, def.display_name, values);
  Said message =
      said("unique.repeats",
           {{"field", field.display_name}, {"table", def.display_name}, {"count", std::to_string(repeating)}});
  return std::unexpected(conflict_refusal(std::move(text), add_said_items(std::move(message), "values", items)));
}

}  // namespace

velk::Expected<std::string, CoreError> free_unique_index_name(const Connection& db, std::string_view table,
                                                              std::string_view name) {
  const std::string base = fmt::format("idx_{}_{}", table, name);
  for (int n = 1;; ++n) {
    std::string candidate = n == 1 ? base + "_unique" : fmt::format("{}_unique_{}", base, n);
    auto taken = db.first_int64("SELECT count(*) FROM sqlite_schema WHERE name = ?1", candidate);
    if (!taken) return std::unexpected(CoreError(taken.error()));
    if (taken->value_or(0) == 0) return candidate;
  }
}

velk::Expected<void, CoreError> set_field_unique(const Database& database, std::string_view table,
                                                 std::string_view ident, const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto found = table_and_field(db, table, ident);
  if (!found) return std::unexpected(found.error());
  auto* def = &found->first;
  auto* field = &found->second;
  if (field->summarises) return std::unexpected(summary_refusal(*field));
  if (field->unique) return {};
  const std::string t = quote_ident(table);
  const std::string f = quote_ident(ident);
  auto repeating = db.first_int64(fmt::format(
      "SELECT count(*) FROM (SELECT 1 FROM {0} WHERE {1} IS NOT NULL GROUP BY {1} HAVING count(*) > 1)", t, f));
  if (!repeating) return std::unexpected(CoreError(repeating.error()));
  if (repeating->value_or(0) > 0) return refuse_repeats(db, *def, *field, **repeating);
  auto name = free_unique_index_name(db, table, ident);
  if (!name) return std::unexpected(name.error());
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = run->run(fmt::format("CREATE UNIQUE INDEX {} ON {} ({})", quote_ident(*name), t, f)); !done) {
    return done;
  }
  return run->commit();
}

velk::Expected<void, CoreError> clear_field_unique(const Database& database, std::string_view table,
                                                   std::string_view ident, const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto found = table_and_field(db, table, ident);
  if (!found) return std::unexpected(found.error());
  auto* def = &found->first;
  auto* field = &found->second;
  if (!field->unique) return {};
  if (field->counts) {
    return std::unexpected(refusal(fmt::format("'{}' gives each new record the next number, so each number is on one "
                                               "record only. To allow duplicates, choose another starting value first.",
                                               field->display_name),
                                   said("counter.keepUnique", {{"field", field->display_name}})));
  }
  auto indexes = table_indexes(db, table);
  if (!indexes) return std::unexpected(indexes.error());
  std::vector<std::string> drop;
  for (const IndexInfo& index : *indexes) {
    if (!index.unique) continue;
    auto sql = db.first_text("SELECT sql FROM sqlite_schema WHERE type = 'index' AND name = ?1", index.name);
    if (!sql) return std::unexpected(CoreError(sql.error()));
    if (!*sql) continue;  // made by the column's UNIQUE; only a rebuild removes it
    auto columns = index_columns(db, index.name);
    if (!columns) return std::unexpected(columns.error());
    if (columns->size() == 1 && columns->front() == ident) drop.push_back(index.name);
  }
  // Uniqueness read by columns: a UNIQUE column keeps the mark after its named indexes go.
  TableDef next = *def;
  for (FieldDef& f : next.fields) {
    if (f.ident == ident) f.unique = false;
  }
  auto column_unique = db.first_int64(
      "SELECT count(*) FROM pragma_index_list(?1) AS l WHERE l.\"unique\" = 1 AND l.origin = 'u' "
      "AND (SELECT count(*) FROM pragma_index_info(l.name)) = 1 "
      "AND (SELECT name FROM pragma_index_info(l.name)) = ?2",
      std::string(table), std::string(ident));
  if (!column_unique) return std::unexpected(CoreError(column_unique.error()));
  const auto drop_all = [&](ChangeRun& run) -> velk::Expected<void, CoreError> {
    for (const std::string& name : drop) {
      if (auto done = run.run("DROP INDEX " + quote_ident(name)); !done) return done;
    }
    return {};
  };
  if (column_unique->value_or(0) == 0) {
    auto run = ChangeRun::begin(db, settings);
    if (!run) return std::unexpected(run.error());
    if (auto done = drop_all(*run); !done) return done;
    return run->commit();
  }
  // The rebuild leaves out indexes over the field that it would otherwise keep.
  return rebuild_change(database, next, settings, {}, drop_all);
}

velk::Expected<void, CoreError> set_field_required(const Database& database, std::string_view table,
                                                   std::string_view ident, bool required,
                                                   const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto found = table_and_field(db, table, ident);
  if (!found) return std::unexpected(found.error());
  auto* def = &found->first;
  auto* field = &found->second;
  if (field->required == required) return {};
  if (required) {
    if (field->summarises) return std::unexpected(summary_refusal(*field));
    if (field->calculated) {
      return std::unexpected(refusal(fmt::format("'{}' is worked out from other fields, so it cannot also be required "
                                                 "— it holds whatever the formula says, including nothing.",
                                                 field->display_name),
                                     said("schema.formulaRequired", {{"field", field->display_name}})));
    }
    const std::string t = quote_ident(table);
    const std::string test = empty_test(*field);
    auto empty = db.first_int64(fmt::format("SELECT count(*) FROM {} WHERE {}", t, test));
    if (!empty) return std::unexpected(CoreError(empty.error()));
    const std::int64_t n = empty->value_or(0);
    if (n > 0) {
      auto stmt =
          db.prepare(fmt::format("SELECT \"_id\" FROM {} WHERE {} ORDER BY \"_id\" LIMIT {}", t, test, example_limit));
      if (!stmt) return std::unexpected(CoreError(stmt.error()));
      std::vector<SaidItem> items;
      while (true) {
        auto row = stmt->step();
        if (!row) return std::unexpected(CoreError(row.error()));
        if (!*row) break;
        items.push_back({std::to_string(stmt->column_int64(0)), std::nullopt});
      }
      if (auto more = list_more(static_cast<std::uint64_t>(n), items.size())) items.push_back(*more);
      const std::string ids = item_texts(items);
      std::string text =
          n == 1 ? fmt::format(
                       "'{}' can't be required: 1 record in '{}' holds nothing there — record {}. Fill it in "
                       "first, and then it can be.",
                       field->display_name, def->display_name, ids)
                 : fmt::format(
                       "'{}' can't be required: {} records in '{}' hold nothing there — records {}. Fill "
                       "those in first, and then it can be.",
                       field->display_name, n, def->display_name, ids);
      Said message = said("required.empty",
                          {{"field", field->display_name}, {"table", def->display_name}, {"count", std::to_string(n)}});
      return std::unexpected(refusal(std::move(text), add_said_items(std::move(message), "ids", items)));
    }
  }
  TableDef next = *def;
  for (FieldDef& f : next.fields) {
    if (f.ident == ident) f.required = required;
  }
  return rebuild_change(database, next, settings);
}

}  // namespace velk::core::schema_change
