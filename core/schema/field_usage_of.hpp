// Where a field is used: what the schema itself can tell without the design areas.
#pragma once

#include <expected>
#include <string_view>

#include "core/db/database.hpp"
#include "core/schema/field_usage.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

// The relationships that join on the field and the unique-together rules that hold it; the
// design areas add their own kinds as they arrive.
std::expected<FieldUsage, CoreError> field_usage_of(const Database& db, std::string_view table, std::string_view field);

}  // namespace velk::core
