// Reading a table's definition: columns, catalog rows, unique indexes, counters and rule checks.
#include "core/schema/tables/load_table_def.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "core/db/system_tables/counter_stored.hpp"
#include "core/db/system_tables/field_meta.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/db/system_tables/schema_queries.hpp"
#include "core/schema/fields/field_meta_json.hpp"
#include "core/schema/sql/column_sql.hpp"
#include "core/schema/tables/system_columns.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/fields/field_kind.hpp"

namespace velk::core::schema {
namespace {

struct MetaRow {
  std::string display_name;
  std::string type_json;
  std::int64_t display_order = 0;
  std::optional<std::string> formula;
  std::optional<std::string> rules;
  std::optional<std::string> formatting;
};

velk::Expected<std::optional<MetaRow>, CoreError> field_meta_row(const Connection& db, std::string_view table,
                                                                 std::string_view field, KeptStatements* kept) {
  auto stmt = prepare_kept(db,
                           "SELECT display_name, type_json, display_order, formula, rules, formatting FROM "
                           "_sys_field_meta WHERE table_ident = ?1 AND field_ident = ?2",
                           kept);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  (*stmt)->bind_all(table, field);
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(CoreError(row.error()));
  if (!*row) return std::optional<MetaRow>();
  return MetaRow{(*stmt)->column_text(0),          (*stmt)->column_text(1),          (*stmt)->column_int64(2),
                 (*stmt)->column_optional_text(3), (*stmt)->column_optional_text(4), (*stmt)->column_optional_text(5)};
}

velk::Expected<FieldType, CoreError> stored_type(std::string_view type_json) {
  auto type = field_type_from_stored(type_json);
  if (!type) return std::unexpected(CoreError(errors::Json{type.error().text()}));
  return *type;
}

bool rule_needs_check(const Rule& rule) {
  if (const auto* one_of = std::get_if<rule::OneOf>(&rule)) return !one_of->from.has_value();
  return true;  // between and must_be_true
}

bool keep_counter(const FieldDef& field, const Counter& counter) {
  if (field.calculated) return false;
  const FieldKind kind = field_kind(field.field_type);
  return kind == FieldKind::text || (kind == FieldKind::integer && counter.letters.empty() && counter.digits == 0);
}

velk::Expected<std::map<std::string, Counter>, CoreError> stored_counters(const Connection& db, std::string_view table,
                                                                          KeptStatements* kept) {
  std::map<std::string, Counter> counters;
  auto has = has_counts_column(db, kept);
  if (!has) return std::unexpected(has.error());
  if (!*has) return counters;
  auto stmt = prepare_kept(
      db, "SELECT field_ident, counts FROM _sys_field_meta WHERE table_ident = ?1 AND counts IS NOT NULL", kept);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  (*stmt)->bind_all(table);
  while (true) {
    auto row = (*stmt)->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    if (auto counter = read_stored_counter((*stmt)->column_text(1)).counter)
      counters.emplace((*stmt)->column_text(0), *counter);
  }
  return counters;
}

}  // namespace

velk::Expected<TableDef, CoreError> load_table_def(const Connection& db, std::string_view table, KeptStatements* kept) {
  auto exists = table_exists(db, table, kept);
  if (!exists) return std::unexpected(exists.error());
  if (!*exists) return std::unexpected(CoreError(errors::NoSuchTable{std::string(table)}));

  TableDef def;
  def.ident = std::string(table);
  auto display = first_text_kept(db, kept, "SELECT display_name FROM _sys_table_meta WHERE table_ident = ?1", table);
  if (!display) return std::unexpected(CoreError(display.error()));
  def.display_name = display->value_or(std::string(table));

  // Uniqueness is read by columns, never by index name.
  std::set<std::string> unique_columns;
  auto indexes = table_indexes(db, table, kept);
  if (!indexes) return std::unexpected(indexes.error());
  for (const IndexInfo& index : *indexes) {
    if (!index.unique) continue;
    auto columns = index_columns(db, index.name);
    if (!columns) return std::unexpected(columns.error());
    if (columns->size() == 1 && columns->front()) {
      unique_columns.insert(*columns->front());
    } else if (columns->size() >= 2) {
      std::vector<Identifier> together;
      bool usable = true;
      for (const auto& column : *columns) {
        if (!column || is_system_column(*column)) usable = false;
        if (column) together.push_back(*column);
      }
      if (usable) def.unique_together.push_back(std::move(together));
    }
  }

  auto counters = stored_counters(db, table, kept);
  if (!counters) return std::unexpected(counters.error());
  auto create_sql = table_create_sql(db, table, kept);
  if (!create_sql) return std::unexpected(create_sql.error());
  const std::string create_text = create_sql->value_or("");

  // Read afresh each time: a pragma's rows may be worked out when it is prepared.
  auto columns = prepare_kept(db, "PRAGMA table_xinfo(" + quote_ident(table) + ")", nullptr);
  if (!columns) return std::unexpected(CoreError(columns.error()));
  std::int64_t position = -1;
  while (true) {
    auto row = (*columns)->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    ++position;
    const std::string name = (*columns)->column_text(1);
    if (is_system_column(name)) continue;
    const std::string declared = (*columns)->column_text(2);
    const bool not_null = (*columns)->column_int64(3) != 0;
    const std::optional<std::string> column_default = (*columns)->column_optional_text(4);
    const std::int64_t hidden = (*columns)->column_int64(6);

    FieldDef field;
    field.ident = name;
    auto meta = field_meta_row(db, table, name, kept);
    if (!meta) return std::unexpected(meta.error());
    std::vector<Rule> rules;
    std::optional<std::string> formula;
    if (!*meta) {
      field.display_name = name;
      field.field_type = column_affinity(declared);
      field.display_order = position;
    } else {
      const MetaRow& m = **meta;
      field.display_name = m.display_name;
      field.display_order = m.display_order;
      auto type = stored_type(m.type_json);
      if (!type) return std::unexpected(type.error());
      field.field_type = *type;
      rules = rules_from_stored(m.rules);
      field.formatting = highlights_from_stored(m.formatting);
      field.shown = shown_from_stored(m.type_json);
      formula = m.formula;
    }
    field.required = not_null;
    field.calculated = hidden >= 2;
    field.unique = unique_columns.contains(name);
    if (field.calculated) field.formula = formula;
    if (!field.calculated && column_default) {
      field.default_value = default_from_column_sql(*column_default, field.field_type);
    }
    if (auto counter = counters->find(name); counter != counters->end() && keep_counter(field, counter->second)) {
      field.counts = counter->second;
    }
    for (std::size_t n = 0; n < rules.size(); ++n) {
      if (rule_needs_check(rules[n]) &&
          create_text.find(quote_ident(constraint_name(table, name, n))) == std::string::npos) {
        continue;
      }
      field.rules.push_back(rules[n]);
    }
    field.shown = shown_for_type(field.field_type, field.shown);
    def.fields.push_back(std::move(field));
  }

  auto formulas = prepare_kept(db,
                               "SELECT field_ident, display_name, type_json, display_order, formula, formatting "
                               "FROM _sys_field_meta WHERE table_ident = ?1 AND formula IS NOT NULL",
                               kept);
  if (!formulas) return std::unexpected(CoreError(formulas.error()));
  (*formulas)->bind_all(table);
  const std::size_t column_fields = def.fields.size();
  while (true) {
    auto row = (*formulas)->step();
    if (!row) return std::unexpected(CoreError(row.error()));
    if (!*row) break;
    const std::string ident = (*formulas)->column_text(0);
    const auto same = [&](const FieldDef& f) { return f.ident == ident; };
    if (std::any_of(def.fields.begin(), def.fields.begin() + static_cast<std::ptrdiff_t>(column_fields), same)) {
      continue;
    }
    FieldDef field;
    field.ident = ident;
    field.display_name = (*formulas)->column_text(1);
    const std::string type_json = (*formulas)->column_text(2);
    auto type = stored_type(type_json);
    if (!type) return std::unexpected(type.error());
    field.field_type = *type;
    field.display_order = (*formulas)->column_int64(3);
    field.formula = (*formulas)->column_text(4);
    field.formatting = highlights_from_stored((*formulas)->column_optional_text(5));
    field.shown = shown_for_type(field.field_type, shown_from_stored(type_json));
    field.calculated = true;
    field.summarises = true;
    def.fields.push_back(std::move(field));
  }
  std::stable_sort(def.fields.begin(), def.fields.end(),
                   [](const FieldDef& a, const FieldDef& b) { return a.display_order < b.display_order; });
  return def;
}

}  // namespace velk::core::schema
