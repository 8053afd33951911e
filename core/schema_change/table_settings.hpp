// Settings that change how a table presents itself, not its records: field order, a field's
// display, highlights and name, the table's folder and name.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/db/files/database.hpp"
#include "core/design_store/styles.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/fields/highlight.hpp"
#include "core/schema/fields/shown.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// Numbers the fields 0, 1, 2 ... in the order given, which has to name every field once.
velk::Expected<void, CoreError> reorder_fields(const Database& db, std::string_view table,
                                               std::span<const std::string> fields,
                                               const ChangeSettings& settings = {});

// Refuses a display the field's type cannot have.
velk::Expected<void, CoreError> check_shown(const Shown& shown, std::string_view name, const FieldType& type);

velk::Expected<void, CoreError> set_field_shown(const Database& db, std::string_view table, std::string_view field,
                                                const Shown& shown, const ChangeSettings& settings = {});

velk::Expected<void, CoreError> store_field_formatting(const Database& db, std::string_view table,
                                                       std::string_view field, const std::vector<Highlight>& formatting,
                                                       const ChangeSettings& settings = {},
                                                       const UnreadableStyle& unreadable = {});

// Trims the folder; nothing left files the table in no folder.
velk::Expected<void, CoreError> set_table_folder(const Database& db, std::string_view table,
                                                 const std::optional<std::string>& folder,
                                                 const ChangeSettings& settings = {});

// Gives the table a new display name (trimmed); refused empty or taken by another table.
velk::Expected<void, CoreError> rename_table(const Database& db, std::string_view table, std::string_view display_name,
                                             const ChangeSettings& settings = {});

}  // namespace velk::core::schema_change
