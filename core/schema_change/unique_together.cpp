// Adding and dropping unique-together rules.
#include "core/schema_change/unique_together.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "core/db/sqlite/quote.hpp"
#include "core/db/system_tables/schema_queries.hpp"
#include "core/schema_change/field_flags.hpp"
#include "core/schema_change/unique_messages.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/sql/stored_value.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/convert/convert.hpp"
#include "core/value/convert/value_text.hpp"

namespace velk::core::schema_change {
namespace {

constexpr std::size_t most_fields = 8;

template <class A, class B>
bool same_rule(const A& a, const B& b) {
  if (a.size() != b.size()) return false;
  return std::all_of(a.begin(), a.end(), [&](const auto& x) { return std::find(b.begin(), b.end(), x) != b.end(); });
}

CoreError no_such_rule(const TableDef& def) {
  return refusal(fmt::format("'{}' has no such rule", def.display_name),
                 said("unique.noSuchRule", {{"table", def.display_name}}));
}

}  // namespace

velk::Expected<void, CoreError> set_unique_rule(const Database& database, std::string_view table,
                                                std::span<const std::string> fields, const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  if (fields.size() < 2) {
    return std::unexpected(
        refusal("a rule like this needs two fields or more; one field on its own is 'no duplicates' on the field",
                said("unique.needsTwo")));
  }
  if (fields.size() > most_fields) {
    return std::unexpected(refusal(fmt::format("a rule like this can cover at most {} fields", most_fields),
                                   said("unique.tooMany", {{"max", std::to_string(most_fields)}})));
  }
  std::vector<FieldDef> chosen;
  for (const std::string& ident : fields) {
    auto field = find_field(*def, ident);
    if (!field) return std::unexpected(field.error());
    for (const FieldDef& earlier : chosen) {
      if (earlier.display_name == field->display_name) {
        return std::unexpected(refusal(fmt::format("'{}' is in this rule twice", field->display_name),
                                       said("unique.fieldTwice", {{"field", field->display_name}})));
      }
    }
    chosen.push_back(*field);
  }
  for (const auto& rule : def->unique_together) {
    if (same_rule(rule, fields)) {
      return std::unexpected(refusal(fmt::format("'{}' already has that rule", def->display_name),
                                     said("unique.alreadyHas", {{"table", def->display_name}})));
    }
  }
  std::vector<std::string> quoted;
  for (const std::string& ident : fields) quoted.push_back(quote_ident(ident));
  const std::string columns = fmt::format("{}", fmt::join(quoted, ", "));
  const std::string t = quote_ident(table);
  auto stmt = db.prepare(fmt::format("SELECT {1} FROM {0} GROUP BY {1} HAVING count(*) > 1 LIMIT 1", t, columns));
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  auto row = stmt->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (*row) {
    auto types = rule_field_types(fields, chosen);
    if (!types) return std::unexpected(types.error());
    auto values = clash_value_texts(*stmt, *types);
    if (!values) return std::unexpected(values.error());
    std::vector<std::string> names;
    names.reserve(chosen.size());
    for (const FieldDef& field : chosen) names.push_back(field.display_name);
    const std::vector<SaidItem> pairs = unique_pair_items(names, *values);
    return std::unexpected(conflict_refusal(
        fmt::format("more than one record in '{}' already has {}. Sort those out first, and then nothing can add "
                    "another.",
                    def->display_name, item_texts(pairs)),
        add_said_list(said("unique.recordsClash", {{"table", def->display_name}}), "pairs", pairs)));
  }
  auto name = free_unique_index_name(db, table, fmt::format("{}", fmt::join(fields, "_")));
  if (!name) return std::unexpected(name.error());
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = run->run(fmt::format("CREATE UNIQUE INDEX {} ON {} ({})", quote_ident(*name), t, columns)); !done) {
    return done;
  }
  return run->commit();
}

velk::Expected<void, CoreError> drop_unique_rule(const Database& database, std::string_view table,
                                                 std::span<const std::string> fields, const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  const bool known = std::any_of(def->unique_together.begin(), def->unique_together.end(),
                                 [&](const auto& rule) { return same_rule(rule, fields); });
  if (!known) return std::unexpected(no_such_rule(*def));
  auto indexes = table_indexes(db, table);
  if (!indexes) return std::unexpected(indexes.error());
  for (const IndexInfo& index : *indexes) {
    if (!index.unique) continue;
    auto columns = index_columns(db, index.name);
    if (!columns) return std::unexpected(columns.error());
    std::vector<std::string> named;
    for (const auto& column : *columns) {
      if (column) named.push_back(*column);
    }
    if (named.size() != columns->size() || !same_rule(named, fields)) continue;
    auto run = ChangeRun::begin(db, settings);
    if (!run) return std::unexpected(run.error());
    if (auto done = run->run("DROP INDEX " + quote_ident(index.name)); !done) return done;
    return run->commit();
  }
  return std::unexpected(no_such_rule(*def));
}

}  // namespace velk::core::schema_change
