// Changes to one field of a table: adding it, changing its type, dropping it; and dropping a table.
#pragma once

#include <expected>
#include <string_view>

#include "core/db/database.hpp"
#include "core/schema/change_run.hpp"
#include "core/schema/table_def.hpp"
#include "core/schema/type_change.hpp"

namespace velk::core {

// Appends the field's column (ALTER TABLE when SQLite can add it as it must be, a rebuild
// otherwise), its catalog row and the views. A starting value applies to records made from now on.
std::expected<void, CoreError> add_field(const Database& db, std::string_view table, const FieldDef& field,
                                         const ChangeSettings& settings = {});

// What changing the field to `to` would do: counts of kept and lost values, or why it cannot be made.
std::expected<TypeChange, CoreError> check_field_type(const Database& db, std::string_view table,
                                                      std::string_view field, const FieldType& to);

// Changes the field's type, converting every stored value in the engine, or refuses with the
// check's finding. Nothing is written on refusal or failure.
std::expected<TypeChange, CoreError> change_field_type(const Database& db, std::string_view table,
                                                       std::string_view field, const FieldType& to,
                                                       const ChangeSettings& settings = {});

// Drops the field's column and catalog row; the only field of a table cannot go.
std::expected<void, CoreError> drop_field(const Database& db, std::string_view table, std::string_view field,
                                          const ChangeSettings& settings = {});

// Drops the table with its catalog rows, finds, forms, macros, relationships, grants and history.
std::expected<void, CoreError> drop_table(const Database& db, std::string_view table,
                                          const ChangeSettings& settings = {});

}  // namespace velk::core
