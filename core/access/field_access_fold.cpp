// Reading the stored field access of a person's roles on one table and folding it.
#include "core/access/field_access_fold.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "core/json/json.hpp"

namespace velk::core::access {

velk::Expected<std::vector<FieldAccess>, CoreError> field_access_rows(std::span<const GrantRow> rows,
                                                                      std::string_view table) {
  std::vector<FieldAccess> maps;
  maps.reserve(rows.size());
  for (const GrantRow& row : rows) {
    if (!row.field_access) {
      maps.emplace_back();
      continue;
    }
    auto map = json::from_text<FieldAccess>(*row.field_access);
    if (!map) {
      return std::unexpected(CoreError::invalid(
          fmt::format("the field access rules for role '{}' on '{}' cannot be read ({}). An administrator can set "
                      "them again on the People screen.",
                      row.role, table, map.error().text())));
    }
    maps.push_back(std::move(*map));
  }
  return maps;
}

std::uint8_t field_access_code(const FieldAccess& map, std::string_view field) {
  const auto found = map.find(std::string(field));
  if (found == map.end()) return access_open;
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(found->second) + 1);
}

std::uint8_t most_open_field_access(std::uint8_t start, std::span<const FieldAccess> others, std::string_view field) {
  std::uint8_t code = start;
  for (const FieldAccess& map : others) code = std::min(code, field_access_code(map, field));
  return code;
}

}  // namespace velk::core::access
