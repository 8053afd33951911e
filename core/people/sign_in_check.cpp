// Checking passwords against accounts: a person's own password, a new password, a sign-in.
#include "core/people/sign_in_check.hpp"

#include "core/people/accounts.hpp"
#include "core/people/password_hash.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::people {

velk::Expected<bool, CoreError> verify_password(const Connection& db, std::int64_t user_id,
                                                const PasswordText& password) {
  auto stored = db.first_text("SELECT password_hash FROM _sys_users WHERE id = ?1", user_id);
  if (!stored) return std::unexpected(CoreError(stored.error()));
  if (!*stored) {
    spend_verification(password);
    return false;
  }
  return password_matches(**stored, password);
}

velk::Expected<void, CoreError> change_password(const Connection& db, std::int64_t user_id,
                                                const PasswordText& password) {
  if (!password_long_enough(password)) return std::unexpected(short_password_error());
  auto phc = hash_password(password);
  if (!phc) return std::unexpected(phc.error());
  if (auto done = db.run("UPDATE _sys_users SET password_hash = ?2 WHERE id = ?1", user_id, *phc); !done) {
    return std::unexpected(CoreError(done.error()));
  }
  if (db.changes() == 0) return std::unexpected(no_such_user(user_id));
  return {};
}

velk::Expected<SignInCheck, CoreError> check_sign_in(const Connection& db, std::string_view login_sent,
                                                     const PasswordText& password) {
  return check_sign_in(db, login_sent, password, WorkMemoryPool::Lease{});
}

std::optional<SignInAccount> sign_in_account(const Connection& db, std::string_view login_sent) {
  const std::string_view login = trim_white_space(login_sent);
  auto stmt = db.prepare(
      "SELECT u.id, u.login, u.display_name, u.is_active, u.password_hash FROM _sys_users u"
      " WHERE u.login = ?1 COLLATE NOCASE ORDER BY (u.login = ?1) DESC LIMIT 1");
  if (!stmt) return std::nullopt;
  stmt->bind(1, login);
  auto row = stmt->step();
  if (!row || !*row || stmt->column_is_null(4)) return std::nullopt;
  SignInAccount found;
  found.user.id = stmt->column_int64(0);
  found.user.login = stmt->column_text(1);
  found.user.display_name = stmt->column_text(2);
  found.user.is_active = stmt->column_int64(3) != 0;
  found.phc = stmt->column_text(4);
  return found;
}

bool sign_in_password_matches(const std::optional<SignInAccount>& account, const PasswordText& password,
                              const WorkMemoryPool::Lease& memory) {
  if (!account) {
    spend_verification(password, memory);
    return false;
  }
  // A string that does not read matches nothing; password_matches spends no hashing on it.
  return password_matches(account->phc, password, memory);
}

velk::Expected<SignInCheck, CoreError> judge_sign_in(const Connection& db, std::optional<SignInAccount> account,
                                                     bool matched) {
  if (!account) return sign_in::UnknownLogin{};
  if (!matched) return sign_in::WrongPassword{account->user.id};
  if (!account->user.is_active) return sign_in::Suspended{account->user.id};
  auto admins = db.first_int64(
      "SELECT count(*) FROM _sys_user_roles ur JOIN _sys_roles r ON r.id = ur.role_id"
      " WHERE ur.user_id = ?1 AND r.is_admin = 1",
      account->user.id);
  if (!admins) return std::unexpected(CoreError(admins.error()));
  account->user.is_admin = admins->value_or(0) > 0;
  auto role = db.first_text(
      "SELECT r.name FROM _sys_user_roles ur JOIN _sys_roles r ON r.id = ur.role_id"
      " WHERE ur.user_id = ?1 ORDER BY r.is_admin DESC, r.name LIMIT 1",
      account->user.id);
  account->user.role = role ? role->value_or("") : "";
  return sign_in::SignedIn{std::move(account->user)};
}

velk::Expected<SignInCheck, CoreError> check_sign_in(const Connection& db, std::string_view login,
                                                     const PasswordText& password,
                                                     const WorkMemoryPool::Lease& memory) {
  auto account = sign_in_account(db, login);
  const bool matched = sign_in_password_matches(account, password, memory);
  return judge_sign_in(db, std::move(account), matched);
}

velk::Expected<std::optional<std::string>, CoreError> user_created_at(const Connection& db, std::int64_t user_id) {
  auto at = db.first_text("SELECT created_at FROM _sys_users WHERE id = ?1", user_id);
  if (!at) return std::unexpected(CoreError(at.error()));
  return *at;
}

}  // namespace velk::core::people
