// Changes to one field of a table: adding it, changing its type, dropping it; and dropping a table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/schema_change/type_change.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/tables/table_def.hpp"

namespace velk::core::schema_change {

// Appends the field's column (ALTER TABLE when SQLite can add it as it must be, a rebuild
// otherwise), its catalog row and the views. A starting value applies to records made from now on.
velk::Expected<void, CoreError> add_field(const Database& db, std::string_view table, const FieldDef& field,
                                          const ChangeSettings& settings = {});

// What a type change asks: a new type (keeping a worked-out field's values when `keep_values`),
// or, with `formula`, the field worked out by that formula.
struct FieldChangeRequest {
  FieldType to;
  std::optional<std::string> formula;
  bool keep_values = false;
};

// What the change would do: counts of kept and lost values, how records would differ, or why it
// cannot be made. Writes nothing.
velk::Expected<TypeChange, CoreError> check_field_type(const Database& db, std::string_view table,
                                                       std::string_view field, const FieldChangeRequest& request,
                                                       const ChangeSettings& settings = {});

// Makes the change (converting every stored value in the engine, or making the field worked out),
// or refuses with the check's finding. Nothing is written on refusal; a failing rebuild leaves
// the table as it was.
velk::Expected<TypeChange, CoreError> change_field_type(const Database& db, std::string_view table,
                                                        std::string_view field, const FieldChangeRequest& request,
                                                        const ChangeSettings& settings = {});

inline velk::Expected<TypeChange, CoreError> check_field_type(const Database& db, std::string_view table,
                                                              std::string_view field, const FieldType& to) {
  return check_field_type(db, table, field, FieldChangeRequest{to, std::nullopt, false});
}

inline velk::Expected<TypeChange, CoreError> change_field_type(const Database& db, std::string_view table,
                                                               std::string_view field, const FieldType& to,
                                                               const ChangeSettings& settings = {}) {
  return change_field_type(db, table, field, FieldChangeRequest{to, std::nullopt, false}, settings);
}

// Drops the field's column and catalog row; the only field of a table cannot go.
velk::Expected<void, CoreError> drop_field(const Database& db, std::string_view table, std::string_view field,
                                           const ChangeSettings& settings = {});

// Drops the table with its catalog rows, finds, forms, macros, relationships, grants and history.
velk::Expected<void, CoreError> drop_table(const Database& db, std::string_view table,
                                           const ChangeSettings& settings = {});

}  // namespace velk::core::schema_change
