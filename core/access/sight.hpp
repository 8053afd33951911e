// A caller's sight of one table: the row filter and the fields their roles hide or keep read-only.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/db/connection.hpp"
#include "core/value/core_error.hpp"

namespace velk::core {

struct Sight {
  std::optional<std::string> row_filter;
  std::set<std::string> hidden;
  std::set<std::string> read_only;
  bool operator==(const Sight&) const = default;
};

// A role's record filter is kept as written, in the formula language over the table's field
// names; what reaches SQL is the condition it compiles to for the table as it is now. Nothing
// when it no longer compiles to a yes-or-no test of that table: such a filter lets no record through.
using FilterToSql = std::function<std::optional<std::string>(std::string_view table, std::string_view filter)>;

// An administrator, and a role granting the table without limits, see everything. A field is
// hidden (read-only) only when every role that grants reading the table hides it (keeps it
// read-only or hides it); a row filter applies only when every such role has one, and
// `row_filter` holds the SQL its filters compiled to.
std::expected<Sight, CoreError> user_sight(const Connection& db, std::int64_t user_id, std::string_view table,
                                           const FilterToSql& to_sql);

}  // namespace velk::core
