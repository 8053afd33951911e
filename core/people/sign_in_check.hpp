// Checking passwords against accounts: a person's own password, a new password, a sign-in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/people/account_records.hpp"
#include "core/people/password_text.hpp"
#include "core/people/work_memory_pool.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::people {

namespace sign_in {
struct SignedIn {
  User user;
};
struct WrongPassword {
  std::int64_t user_id = 0;
};
struct UnknownLogin {};
struct Suspended {
  std::int64_t user_id = 0;
};
}  // namespace sign_in
using SignInCheck = std::variant<sign_in::SignedIn, sign_in::WrongPassword, sign_in::UnknownLogin, sign_in::Suspended>;

// False for an account without a password or without a row, after the same work as a real check.
velk::Expected<bool, CoreError> verify_password(const Connection& db, std::int64_t user_id,
                                                const PasswordText& password);

// Checks the length before hashing; the stored hash changes only on success.
velk::Expected<void, CoreError> change_password(const Connection& db, std::int64_t user_id,
                                                const PasswordText& password);

// The account a login names, as a sign-in reads it before hashing: its password's string, and the
// account without its roles. The hashing may run apart from the reading (a host hashes with its
// engine free for everyone else), and the account is read again after it to see it unchanged.
struct SignInAccount {
  User user;
  std::string phc;
  bool operator==(const SignInAccount&) const = default;
};
// None for a login that names no account with a password, and for a look-up that failed.
std::optional<SignInAccount> sign_in_account(const Connection& db, std::string_view login);
// The one Argon2id computation of a sign-in: against the account's string, or against a stand-in
// when there is no account, so an unknown login takes as long as a known one.
bool sign_in_password_matches(const std::optional<SignInAccount>& account, const PasswordText& password,
                              const WorkMemoryPool::Lease& memory);
// What a sign-in comes to once `matched` was hashed against `account`, as read on `db` now.
velk::Expected<SignInCheck, CoreError> judge_sign_in(const Connection& db, std::optional<SignInAccount> account,
                                                     bool matched);

// One Argon2id computation whether or not the login exists.
velk::Expected<SignInCheck, CoreError> check_sign_in(const Connection& db, std::string_view login,
                                                     const PasswordText& password);
// The same, hashing in the lent buffer, as a host does with the pool it keeps for its sign-ins.
velk::Expected<SignInCheck, CoreError> check_sign_in(const Connection& db, std::string_view login,
                                                     const PasswordText& password, const WorkMemoryPool::Lease& memory);

// The account's created_at, or none when it is gone.
velk::Expected<std::optional<std::string>, CoreError> user_created_at(const Connection& db, std::int64_t user_id);

}  // namespace velk::core::people
