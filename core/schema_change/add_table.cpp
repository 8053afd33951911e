// Creating a user table from its definition.
#include "core/schema_change/add_table.hpp"

#include <fmt/format.h>

#include "core/db/system_tables/field_meta.hpp"
#include "core/schema_change/rebuild_table.hpp"
#include "core/schema/fields/field_meta_write.hpp"
#include "core/schema/tables/table_lookup.hpp"
#include "core/value/said/said_build.hpp"

namespace velk::core::schema_change {

velk::Expected<void, CoreError> add_table(const Database& database, const TableDef& table,
                                          const ChangeSettings& settings) {
  const Connection& db = database.connection;
  if (table.fields.empty()) {
    return std::unexpected(
        with_said(CoreError::invalid("a table needs at least one field"), said("schema.tableNeedsField")));
  }
  auto exists = table_exists(db, table.ident);
  if (!exists) return std::unexpected(exists.error());
  if (*exists) return std::unexpected(CoreError(errors::TableTaken{table.ident}));

  // A new table's formulas may name only its stored fields.
  TableDef scope = table;
  scope.fields.clear();
  for (const FieldDef& field : table.fields) {
    if (!field.formula) scope.fields.push_back(field);
  }
  std::vector<FieldDef> fields = table.fields;
  for (FieldDef& field : fields) {
    if (!field.formula) continue;
    auto compiled = settings.compile(scope, *field.formula);
    if (!compiled) return std::unexpected(compiled.error());
    field.field_type = compiled->field_type;
    field.calculated = true;
    if (field.default_value) {
      return std::unexpected(with_said(
          CoreError::invalid(fmt::format("'{}' is worked out from other fields, so it cannot also start out as "
                                         "something else \xE2\x80\x94 it holds whatever the formula says from the "
                                         "moment the record exists.",
                                         field.display_name)),
          said("schema.formulaWithDefault", {{"field", field.display_name}})));
    }
    if (field.required) {
      return std::unexpected(
          with_said(CoreError::invalid(fmt::format(
                        "'{}' is worked out from other fields, so it cannot also be required.", field.display_name)),
                    said("schema.formulaRequired", {{"field", field.display_name}})));
    }
  }
  auto create = create_table_sql(db, table, fields, table.ident, settings.compile);
  if (!create) return std::unexpected(create.error());

  auto run = ChangeRun::begin(db, settings);
  if (!run) return std::unexpected(run.error());
  if (auto done = run->run(*create); !done) return done;
  if (auto done = run->run("DELETE FROM _sys_table_meta WHERE table_ident = ?1", table.ident); !done) return done;
  if (auto done = run->run("DELETE FROM _sys_permissions WHERE table_ident = ?1", table.ident); !done) return done;
  if (auto done = run->run("INSERT INTO _sys_table_meta (table_ident, display_name) VALUES (?1, ?2)", table.ident,
                           table.display_name);
      !done) {
    return done;
  }
  if (auto done =
          run->run("INSERT INTO _sys_permissions (role_id, table_ident, can_read, can_create, can_update, can_delete) "
                   "SELECT id, ?1, 1, 1, 1, 1 FROM _sys_roles WHERE is_admin = 0",
                   table.ident);
      !done) {
    return done;
  }
  for (const FieldDef& field : fields) {
    if (auto done = run->step("INSERT INTO _sys_field_meta"); !done) return done;
    if (auto done = insert_field_meta(db, field_meta_row_of(table.ident, field)); !done) return done;
  }
  return run->commit();
}

}  // namespace velk::core::schema_change
