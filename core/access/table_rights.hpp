// A caller's standing and rights on one table, read from accounts, roles and grants.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::access {

struct AccountStanding {
  bool present = false;  // false: the account's row is gone
  bool active = false;
  bool admin = false;  // holds at least one role whose is_admin is 1
};

struct TableRights {
  bool read = false;
  bool create = false;
  bool update = false;
  bool del = false;
  bool operator==(const TableRights&) const = default;
};

// A row that cannot be read counts as gone; only a failed query is an error. With `kept`, the
// statement is the one kept on the connection between requests.
velk::Expected<AccountStanding, CoreError> account_standing(const Connection& db, std::int64_t user_id,
                                                            KeptStatements* kept = nullptr);

// The present account holds a role whose is_admin is 1.
velk::Expected<bool, CoreError> is_admin(const Connection& db, std::int64_t user_id);

// The union of the rights the account's roles grant on the table; an administrator has all four.
velk::Expected<TableRights, CoreError> user_table_rights(const Connection& db, std::int64_t user_id,
                                                         std::string_view table, KeptStatements* kept = nullptr);

// The union of the rights the account's roles grant on the table, read from the grants alone (the
// caller knows the account holds no administrator's role).
velk::Expected<TableRights, CoreError> granted_table_rights(const Connection& db, std::int64_t user_id,
                                                            std::string_view table, KeptStatements* kept = nullptr);

}  // namespace velk::core::access
