// Accounts and their roles: listing, creating, deleting, suspending and re-roling.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/people/account_records.hpp"
#include "core/people/password_text.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::people {

// Administrator roles first, then by name in byte order.
velk::Expected<std::vector<Role>, CoreError> read_roles(const Connection& db);
// By display name in byte order.
velk::Expected<std::vector<User>, CoreError> read_users(const Connection& db);

// The new account's id. The account and its role are written together or not at all.
velk::Expected<std::int64_t, CoreError> add_user(const Connection& db, std::string_view login,
                                                 std::string_view display_name, const PasswordText& password,
                                                 std::string_view role);
velk::Expected<void, CoreError> remove_user(const Connection& db, std::int64_t user_id);
velk::Expected<void, CoreError> change_user_active(const Connection& db, std::int64_t user_id, bool active);
// Leaves the account with exactly the one role.
velk::Expected<void, CoreError> change_user_role(const Connection& db, std::int64_t user_id, std::string_view role);

// The role's id by its exact name, or the no-such-role refusal.
velk::Expected<std::int64_t, CoreError> role_id_by_name(const Connection& db, std::string_view role);

CoreError no_such_user(std::int64_t user_id);
CoreError no_such_role(std::string_view role);

}  // namespace velk::core::people
