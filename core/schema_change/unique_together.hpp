// Unique-together rules: a unique index over two to eight fields of a table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// Adds the rule after looking for a group of values that already repeats.
velk::Expected<void, CoreError> set_unique_rule(const Database& db, std::string_view table,
                                                std::span<const std::string> fields,
                                                const ChangeSettings& settings = {});

// Drops the unique index over exactly these fields, in any order and whatever its name.
velk::Expected<void, CoreError> drop_unique_rule(const Database& db, std::string_view table,
                                                 std::span<const std::string> fields,
                                                 const ChangeSettings& settings = {});

}  // namespace velk::core::schema_change
