// A field's starting value (its column's DEFAULT) and its counter (in its catalog row).
#pragma once

#include <optional>
#include <string_view>

#include "core/db/system_tables/counter.hpp"
#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/fields/field_default.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// Sets or clears the starting value by a rebuild; the same value again rebuilds nothing.
velk::Expected<void, CoreError> set_field_default_value(const Database& db, std::string_view table,
                                                        std::string_view field,
                                                        const std::optional<FieldDefault>& value,
                                                        const ChangeSettings& settings = {});

// Gives the field a counter (making it unique and taking its starting value away) or takes it off.
velk::Expected<void, CoreError> set_field_counter(const Database& db, std::string_view table, std::string_view field,
                                                  const std::optional<Counter>& counter,
                                                  const ChangeSettings& settings = {});

}  // namespace velk::core::schema_change
