// The least reading of accounts, roles and grants the gates need until the people area delivers its own.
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

struct AccountStanding {
  bool present = false;  // false: the account's row is gone
  bool active = false;
  bool admin = false;    // holds at least one role whose is_admin is 1
};

struct TableRights {
  bool read = false;
  bool create = false;
  bool update = false;
  bool del = false;
  bool operator==(const TableRights&) const = default;
};

// A caller's view of one table: its row filter and the fields its roles hide or keep read-only.
struct Sight {
  std::optional<std::string> row_filter;
  std::set<std::string> hidden;
  std::set<std::string> read_only;
  bool operator==(const Sight&) const = default;
};

// A row that cannot be read counts as gone; only a failed query is an error.
std::expected<AccountStanding, CoreError> account_standing(const Connection& db, std::int64_t user_id);

// The union of the rights the account's roles grant on the table; an administrator has all four.
std::expected<TableRights, CoreError> user_table_rights(const Connection& db, std::int64_t user_id,
                                                        std::string_view table);

// An administrator, and a role granting the table without limits, see everything. A field is
// hidden (read-only) only when every role that grants reading the table hides it (keeps it
// read-only or hides it); a row filter applies only when every such role has one.
std::expected<Sight, CoreError> user_sight(const Connection& db, std::int64_t user_id, std::string_view table);

}  // namespace velk::core
