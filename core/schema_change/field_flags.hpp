// A field's "no duplicates" and "required" marks, which the table's own SQL carries.
#pragma once

#include <string>
#include <string_view>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// "idx_" + table + "_" + name + "_unique", with "_2", "_3" ... added while an index of that name
// exists (table a_b with field c and table a with field b_c would otherwise share one).
velk::Expected<std::string, CoreError> free_unique_index_name(const Connection& db, std::string_view table,
                                                              std::string_view name);

// Adds a one-column unique index after looking for values that already repeat.
velk::Expected<void, CoreError> set_field_unique(const Database& db, std::string_view table, std::string_view field,
                                                 const ChangeSettings& settings = {});

// Drops the field's one-column unique indexes, rebuilding only when its column carries UNIQUE.
velk::Expected<void, CoreError> clear_field_unique(const Database& db, std::string_view table, std::string_view field,
                                                   const ChangeSettings& settings = {});

// Makes the field required (refused while records hold nothing there) or optional, by a rebuild.
velk::Expected<void, CoreError> set_field_required(const Database& db, std::string_view table, std::string_view field,
                                                   bool required, const ChangeSettings& settings = {});

}  // namespace velk::core::schema_change
