// Reading the stored field access of a person's roles on one table and folding it into the most
// open access any of the roles gives each field.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/access/field_access.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::access {

// One grant of one of the person's roles on the table, as the sight's query reads it.
struct GrantRow {
  std::optional<std::string> row_filter;
  std::optional<std::string> field_access;  // JSON text of a FieldAccess map, or none
  std::string role;                         // the role's name, for the refusal
};

// Access codes from the most open: a field a map does not mention is open.
inline constexpr std::uint8_t access_open = 0;
inline constexpr std::uint8_t access_read_only = 1;
inline constexpr std::uint8_t access_hidden = 2;

// The map of each row, in row order; a NULL column is an empty map. Unreadable rules refuse the
// whole reading, naming the role: an unread rule must never leave a field open by accident.
velk::Expected<std::vector<FieldAccess>, CoreError> field_access_rows(std::span<const GrantRow> rows,
                                                                      std::string_view table);

// The code of `field` in a map.
std::uint8_t field_access_code(const FieldAccess& map, std::string_view field);

// The smallest of `start` and the code each of `others` gives the field.
std::uint8_t most_open_field_access(std::uint8_t start, std::span<const FieldAccess> others, std::string_view field);

}  // namespace velk::core::access
