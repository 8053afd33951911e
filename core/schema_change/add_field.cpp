// Adding a field's column, with ALTER TABLE where it can, by a rebuild where it cannot.
#include "core/schema_change/field_changes.hpp"

#include <fmt/format.h>

#include "core/db/system_tables/field_meta.hpp"
#include "core/db/sqlite/quote.hpp"
#include "core/design_store/stored_grids.hpp"
#include "core/schema_change/field_flags.hpp"
#include "core/schema_change/rebuild_table.hpp"
#include "core/schema/sql/column_sql.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/tables/load_table_def.hpp"
#include "core/schema/names/refusals.hpp"
#include "core/schema/rules/rule_sql.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema_change {
namespace {

// ALTER TABLE ADD COLUMN cannot add NOT NULL without a default, nor a non-constant default.
bool needs_rebuild(const FieldDef& field) {
  if (field.formula || !field.rules.empty()) return true;
  if (!field.default_value) return field.required;
  return !std::holds_alternative<field_default::Value>(*field.default_value);
}

}  // namespace

velk::Expected<void, CoreError> add_field(const Database& database, std::string_view table, const FieldDef& input,
                                          const ChangeSettings& settings) {
  const Connection& db = database.connection;
  auto def = load_table_def(db, table);
  if (!def) return std::unexpected(def.error());
  if (field_by_ident(*def, input.ident) != nullptr) {
    return std::unexpected(
        with_said(CoreError::invalid(fmt::format("'{}' already has a field '{}'", def->display_name, input.ident)),
                  said("schema.fieldTaken", {{"field", input.ident}, {"table", def->display_name}})));
  }
  FieldDef field = input;
  const bool unique = field.unique;
  field.unique = false;  // a unique index of its own, made below, whichever way the column comes
  if (field.formula && field.default_value) {
    return std::unexpected(refusal(
        fmt::format("'{}' is worked out from other fields, so it cannot also start out as something else — it holds "
                    "whatever the formula says from the moment the record exists.",
                    field.display_name),
        said("schema.formulaWithDefault", {{"field", field.display_name}})));
  }
  auto records = db.first_int64("SELECT count(*) FROM " + quote_ident(table));
  if (!records) return std::unexpected(CoreError(records.error()));
  const std::int64_t n = records->value_or(0);
  const bool plain_default = field.default_value && std::holds_alternative<field_default::Value>(*field.default_value);
  if (!field.formula && field.required && n > 0 && !plain_default) {
    return std::unexpected(refusal(
        fmt::format("'{}' can't be required: '{}' already has {} row(s), and there is no value to give them. Give it "
                    "a starting value, or add it optional, fill it in, then make it required.",
                    field.display_name, def->display_name, n),
        said("schema.requiredNeedsValue",
             {{"count", std::to_string(n)}, {"field", field.display_name}, {"table", def->display_name}})));
  }
  if (field.formula) {
    TableDef scope = *def;
    std::erase_if(scope.fields, [](const FieldDef& f) { return f.calculated; });
    auto compiled = settings.compile(scope, *field.formula);
    if (!compiled) return std::unexpected(compiled.error());
    field.field_type = compiled->field_type;
    field.calculated = true;
    field.summarises = !compiled->summarises.empty();
    if (field.summarises && (field.required || unique)) {
      return std::unexpected(refusal(
          fmt::format("'{}' summarises other records, so it cannot be required or unique — it is whatever those "
                      "records add up to.",
                      field.display_name),
          said("schema.summaryRequired", {{"field", field.display_name}})));
    }
    if (field.required) {
      return std::unexpected(refusal(
          fmt::format("'{}' is worked out from other fields, so it cannot also be required — it holds whatever the "
                      "formula says, including nothing.",
                      field.display_name),
          said("schema.formulaRequired", {{"field", field.display_name}})));
    }
  }
  std::int64_t order = 0;
  for (const FieldDef& f : def->fields) order = std::max(order, f.display_order + 1);
  field.display_order = order;

  auto fk = ForeignKeysOff::begin(db);
  if (!fk) return std::unexpected(fk.error());
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (field.summarises) {
    // A summary has no column (SQLite takes no subquery in a generated column): the view works
    // it out from its catalog row.
  } else if (needs_rebuild(field)) {
    TableDef next = *def;
    next.fields.push_back(field);
    auto rebuilt = rebuild_table(*run, next, {}, std::nullopt);
    if (!rebuilt) return std::unexpected(rebuilt.error());
    if (!field.required && field.default_value) {
      auto cleared = run->run(fmt::format("UPDATE {} SET {} = NULL", quote_ident(table), quote_ident(field.ident)));
      if (!cleared) return cleared;
    }
  } else {
    std::optional<std::string> clause;
    if (field.default_value) {
      auto made =
          default_clause_sql(db, field.ident, *field.default_value, field.field_type, field.display_name, std::nullopt);
      if (!made) return std::unexpected(made.error());
      clause = *made;
    }
    std::string column = stored_column_sql(field, clause);
    // The type test is a named constraint of the column, so a refused value is explained.
    if (auto test = type_check_sql(field.field_type, field.ident)) {
      column += fmt::format(" CONSTRAINT {} CHECK ({})", quote_ident(type_check_name(table, field.ident)), *test);
    }
    // Added in place, the records already there read the plain starting value.
    auto added = run->run(fmt::format("ALTER TABLE {} ADD COLUMN {}", quote_ident(table), column));
    if (!added) return added;
  }
  if (unique) {
    auto name = free_unique_index_name(db, table, field.ident);
    if (!name) return std::unexpected(name.error());
    auto indexed = run->run(fmt::format("CREATE UNIQUE INDEX {} ON {} ({})", quote_ident(*name), quote_ident(table),
                                        quote_ident(field.ident)));
    if (!indexed) return indexed;
  }
  if (auto done = run->step("INSERT INTO _sys_field_meta"); !done) return done;
  if (auto done = insert_field_meta(db, field_meta_row_of(table, field)); !done) return done;
  if (auto done = drop_grid_columns(*run, table, field.ident); !done) return done;
  if (auto done = rebuild_view(db, table, settings.compile); !done) return done;
  return run->commit();
}

}  // namespace velk::core::schema_change
