// Adding a field's column, with ALTER TABLE where it can, by a rebuild where it cannot.
#include "core/schema/field_changes.hpp"

#include <fmt/format.h>

#include "core/db/field_meta.hpp"
#include "core/db/quote.hpp"
#include "core/schema/column_sql.hpp"
#include "core/schema/field_meta_write.hpp"
#include "core/schema/load_table_def.hpp"
#include "core/schema/rebuild_table.hpp"
#include "core/schema/rule_sql.hpp"
#include "core/schema/table_lookup.hpp"
#include "core/schema/table_view.hpp"
#include "core/value/said_build.hpp"

namespace velk::core {
namespace {

// ALTER TABLE ADD COLUMN cannot add NOT NULL without a default, nor a non-constant default.
bool needs_rebuild(const FieldDef& field) {
  if (field.formula || !field.rules.empty()) return true;
  if (!field.default_value) return field.required;
  return !std::holds_alternative<field_default::Value>(*field.default_value);
}

}  // namespace

std::expected<void, CoreError> add_field(const Database& database, std::string_view table, const FieldDef& input,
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
  field.unique = false;  // uniqueness is set on its own, once the values are known
  if (field.formula) {
    TableDef scope = *def;
    std::erase_if(scope.fields, [](const FieldDef& f) { return f.calculated; });
    auto compiled = settings.compile(scope, *field.formula);
    if (!compiled) return std::unexpected(compiled.error());
    field.field_type = compiled->field_type;
    field.calculated = true;
    field.default_value.reset();
    field.required = false;
  }
  std::int64_t order = 0;
  for (const FieldDef& f : def->fields) order = std::max(order, f.display_order + 1);
  field.display_order = order;

  auto fk = ForeignKeysOff::begin(db);
  if (!fk) return std::unexpected(fk.error());
  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (needs_rebuild(field)) {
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
      auto made = default_clause_sql(db, field.ident, *field.default_value, field.field_type, field.display_name,
                                     std::nullopt);
      if (!made) return std::unexpected(made.error());
      clause = *made;
    }
    std::string column = stored_column_sql(field, clause);
    // The type test is a named constraint of the column, so a refused value is explained.
    if (auto test = type_check_sql(field.field_type, field.ident)) {
      column += fmt::format(" CONSTRAINT {} CHECK ({})", quote_ident(type_check_name(table, field.ident)), *test);
    }
    auto added = run->run(fmt::format("ALTER TABLE {} ADD COLUMN {}", quote_ident(table), column));
    if (!added) return added;
    if (!field.required && field.default_value) {
      auto cleared = run->run(fmt::format("UPDATE {} SET {} = NULL", quote_ident(table), quote_ident(field.ident)));
      if (!cleared) return cleared;
    }
  }
  if (auto done = run->step("INSERT INTO _sys_field_meta"); !done) return done;
  if (auto done = insert_field_meta(db, field_meta_row_of(table, field)); !done) return done;
  if (auto done = rebuild_view(db, table, settings.compile); !done) return done;
  return run->commit();
}

}  // namespace velk::core
