// A caller's sight of one table: the row filter and the fields their roles hide or keep read-only.
#pragma once

#include <cstdint>
#include <expected>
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

// An administrator, and a role granting the table without limits, see everything. A field is
// hidden (read-only) only when every role that grants reading the table hides it (keeps it
// read-only or hides it); a row filter applies only when every such role has one.
std::expected<Sight, CoreError> user_sight(const Connection& db, std::int64_t user_id, std::string_view table);

}  // namespace velk::core
