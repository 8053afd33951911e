// Rebuilding a table into a new shape, following SQLite's procedure for changes ALTER TABLE
// cannot make, inside the change's one transaction.
#include "core/schema_change/rebuild_table.hpp"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "core/db/system_tables/field_meta.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/schema_change/changed_records.hpp"
#include "core/schema/sql/column_sql.hpp"
#include "core/schema/rules/rule_sql.hpp"
#include "core/schema/sql/sql_lists.hpp"
#include "core/schema/tables/system_columns.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::schema_change {
namespace {

constexpr std::string_view rebuild_name = "_sys_rebuild_tmp";
constexpr std::string_view converted_values_name = "_sys_converted_values";

bool contains(std::span<const std::string> list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

velk::Expected<std::map<std::string, std::string>, CoreError> column_defaults(const Connection& db,
                                                                              std::string_view table) {
  std::map<std::string, std::string> defaults;
  auto stmt = db.prepare("PRAGMA table_xinfo(" + quote_ident(table) + ")");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    if (auto text = stmt->column_optional_text(4)) defaults.emplace(stmt->column_text(1), *text);
  }
  return defaults;
}

}  // namespace

velk::Expected<std::vector<std::string>, CoreError> table_column_names(const Connection& db, std::string_view table) {
  std::vector<std::string> names;
  auto stmt = db.prepare("PRAGMA table_xinfo(" + quote_ident(table) + ")");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    names.push_back(stmt->column_text(1));
  }
  return names;
}

velk::Expected<std::int64_t, CoreError> foreign_key_violations(const Connection& db) {
  auto count = db.first_int64("SELECT count(*) FROM pragma_foreign_key_check()");
  if (!count) return std::unexpected(CoreError(count.error()));
  return count->value_or(0);
}

velk::Expected<std::string, CoreError> create_table_sql(const Connection& db, const TableDef& table,
                                                        std::span<const FieldDef> fields, std::string_view create_as,
                                                        const FormulaCompiler& compile) {
  auto stored_defaults = column_defaults(db, table.ident);
  if (!stored_defaults) return std::unexpected(stored_defaults.error());
  TableDef scope = table;
  scope.fields.clear();
  for (const FieldDef& field : fields) {
    if (!field.formula) scope.fields.push_back(field);
  }
  std::vector<std::string> items = {"\"_id\" INTEGER PRIMARY KEY", "\"_version\" INTEGER NOT NULL DEFAULT 0",
                                    "\"_created_at\" TEXT",        "\"_created_by\" TEXT",
                                    "\"_updated_at\" TEXT",        "\"_updated_by\" TEXT"};
  std::vector<std::string> checks;
  for (const FieldDef& field : fields) {
    if (field.formula) {
      auto compiled = compile(scope, *field.formula);
      if (!compiled) return std::unexpected(compiled.error());
      items.push_back(generated_column_sql(field, compiled->sql));
      continue;
    }
    std::optional<std::string> default_clause;
    if (field.default_value) {
      std::optional<std::string> stored;
      if (auto found = stored_defaults->find(field.ident); found != stored_defaults->end()) stored = found->second;
      auto clause =
          default_clause_sql(db, field.ident, *field.default_value, field.field_type, field.display_name, stored);
      if (!clause) return std::unexpected(clause.error());
      default_clause = *clause;
    }
    items.push_back(stored_column_sql(field, default_clause));
    if (auto check = type_check_constraint(table.ident, field)) checks.push_back(*check);
  }
  for (const FieldDef& field : fields) {
    auto rules = rule_constraints_sql(table.ident, field, scope, compile);
    if (!rules) return std::unexpected(rules.error());
    checks.insert(checks.end(), rules->begin(), rules->end());
  }
  items.insert(items.end(), checks.begin(), checks.end());
  // The page holds numbers as doubles, so a record id past 2^53 - 1 could not travel to it
  // exactly: the file refuses to give one out.
  items.push_back(fmt::format("CONSTRAINT {} CHECK (\"_id\" BETWEEN -{} AND {})",
                              quote_ident("chk_" + table.ident + "_record_id"), exact_integer_limit,
                              exact_integer_limit));
  return fmt::format("CREATE TABLE {} (\n  {}\n)", quote_ident(create_as), fmt::join(items, ",\n  "));
}

velk::Expected<std::vector<std::string>, CoreError> indexes_to_keep(const Connection& db, std::string_view table,
                                                                    std::span<const std::string> copy) {
  auto stmt = db.prepare(
      "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL ORDER BY rowid");
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  stmt->bind_all(table);
  std::vector<std::pair<std::string, std::string>> found;
  while (true) {
    auto row = stmt->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    found.emplace_back(stmt->column_text(0), stmt->column_text(1));
  }
  std::vector<std::string> kept;
  for (const auto& [name, sql] : found) {
    auto columns = db.prepare("PRAGMA index_info(" + quote_ident(name) + ")");
    if (!columns) return std::unexpected(CoreError(columns.error()));
    bool keep = true;
    while (true) {
      auto row = columns->step();
      if (!row) return std::unexpected(CoreError(row.error()));
      if (!*row) break;
      auto column = columns->column_optional_text(2);
      if (column && !is_system_column(*column) && !contains(copy, *column)) keep = false;
    }
    if (keep) kept.push_back(sql);
  }
  return kept;
}

velk::Expected<std::optional<RetypeTally>, CoreError> rebuild_table(ChangeRun& run, const TableDef& table,
                                                                    std::span<const std::string> left_out,
                                                                    const std::optional<ColumnRetype>& retype) {
  const Connection& db = run.db();
  std::vector<FieldDef> fields;
  std::vector<std::string> copy;
  for (const FieldDef& field : table.fields) {
    if (field.summarises || contains(left_out, field.ident)) continue;
    fields.push_back(field);
    copy.push_back(field.ident);
  }
  auto create = create_table_sql(db, table, fields, rebuild_name, run.settings().compile);
  if (!create) return std::unexpected(create.error());
  auto old_columns = table_column_names(db, table.ident);
  if (!old_columns) return std::unexpected(old_columns.error());
  auto kept_indexes = indexes_to_keep(db, table.ident, copy);
  if (!kept_indexes) return std::unexpected(kept_indexes.error());

  std::vector<std::string> columns = {"\"_id\"", "\"_version\""};
  for (std::string_view stamp : {"_created_at", "_created_by", "_updated_at", "_updated_by"}) {
    if (contains(*old_columns, stamp)) columns.push_back(quote_ident(stamp));
  }
  // The converted column's values are worked out first into a table of their own, which the
  // copy joins by record id.
  std::optional<std::string> converted_column;
  std::string converted_from;
  for (const FieldDef& field : fields) {
    if (field.formula) continue;
    const bool converted = retype && retype->field == field.ident;
    if (!converted && !contains(*old_columns, field.ident)) continue;
    if (converted && retype->source.empty() && !contains(*old_columns, field.ident)) continue;
    columns.push_back(quote_ident(field.ident));
    if (converted) {
      converted_column = columns.back();
      converted_from = retype->source.empty() ? columns.back() : retype->source;
    }
  }
  const std::vector<std::string> select = rebuild_select_list(columns, converted_column);

  std::optional<RetypeFunction> function;
  if (retype) {
    auto installed = RetypeFunction::install(db, *retype);
    if (!installed) return std::unexpected(installed.error());
    function.emplace(std::move(*installed));
  }

  const std::string t = quote_ident(table.ident);
  const std::string tmp = quote_ident(rebuild_name);
  const std::string values = "temp." + quote_ident(converted_values_name);
  if (auto done = drop_table_views(db); !done) return std::unexpected(done.error());
  if (auto done = run.run("DROP TABLE IF EXISTS " + tmp); !done) return std::unexpected(done.error());
  if (auto done = run.run(*create); !done) return std::unexpected(done.error());
  std::string joined;
  velk::Expected<void, CoreError> copied;
  if (converted_column) {
    if (auto done = run.run("DROP TABLE IF EXISTS " + values); !done) return std::unexpected(done.error());
    if (auto done = run.run("CREATE TEMP TABLE " + quote_ident(converted_values_name) + " (id INTEGER PRIMARY KEY, v)");
        !done) {
      return std::unexpected(done.error());
    }
    copied = run.run(fmt::format("INSERT INTO {} (id, v) SELECT \"_id\", velk_retype(\"_id\", {}) FROM {}", values,
                                 converted_from, t));
    joined = fmt::format(" LEFT JOIN {} AS converted ON converted.id = old.\"_id\"", values);
  }
  if (copied) {
    copied = run.run(fmt::format("INSERT INTO {} ({}) SELECT {} FROM {} AS old{}", tmp, fmt::join(columns, ", "),
                                 fmt::join(select, ", "), t, joined));
  }
  if (copied && converted_column) copied = run.run("DROP TABLE " + values);
  std::optional<RetypeTally> tally;
  if (function) {
    if (function->failure()) return std::unexpected(*function->failure());
    tally = function->tally();
    // A refused conversion is told as what it is, not as the constraint SQLite tripped over;
    // the caller rolls the run back.
    if (tally->repeats > 0 || (tally->lost > 0 && !copied)) {
      tally->refused = true;
      return tally;
    }
  }
  if (!copied) return std::unexpected(copied.error());
  if (auto done = run.run("DROP TABLE " + t); !done) return std::unexpected(done.error());
  if (auto done = run.run("ALTER TABLE " + tmp + " RENAME TO " + t); !done) return std::unexpected(done.error());
  for (const std::string& index : *kept_indexes) {
    if (auto done = run.run(index); !done) return std::unexpected(done.error());
  }
  if (tally) {
    auto recorded = record_value_changes(run, table.ident, retype->field, tally->emptied, holds_stamps(*old_columns));
    if (!recorded) return std::unexpected(recorded.error());
  }
  auto violations = foreign_key_violations(db);
  if (!violations) return std::unexpected(violations.error());
  if (*violations > 0) {
    return std::unexpected(CoreError::invalid(fmt::format(
        "rebuilding '{}' would break {} relationship(s); nothing was changed", table.display_name, *violations)));
  }
  if (auto done = rebuild_all_views(db, run.settings().compile); !done) return std::unexpected(done.error());
  return tally;
}

velk::Expected<void, CoreError> rebuild_change(const Database& database, const TableDef& next,
                                               const ChangeSettings& settings, std::span<const std::string> left_out,
                                               const MoreStatements& more) {
  const Connection& db = database.connection;
  auto fk = ForeignKeysOff::begin(db);
  if (!fk) return std::unexpected(fk.error());
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto rebuilt = rebuild_table(*run, next, left_out, std::nullopt); !rebuilt) {
    return std::unexpected(rebuilt.error());
  }
  if (more) {
    if (auto done = more(*run); !done) return done;
  }
  return run->commit();
}

}  // namespace velk::core::schema_change
