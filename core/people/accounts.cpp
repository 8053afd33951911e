// Accounts and their roles: listing, creating, deleting, suspending and re-roling.
#include "core/people/accounts.hpp"

#include <sqlite3.h>

#include <fmt/format.h>

#include "core/people/password_hash.hpp"
#include "core/people/people_savepoint.hpp"
#include "core/value/said/said_build.hpp"
#include "core/value/text/utf8.hpp"

namespace velk::core::people {
namespace {

template <class T>
std::unexpected<CoreError> db_failure(const T& error) {
  return std::unexpected(CoreError(error));
}

}  // namespace

CoreError no_such_role(std::string_view role) {
  return with_said(CoreError::invalid(fmt::format("no role called '{}'", role)),
                   said("people.noSuchRole", {{"role", std::string(role)}}));
}

CoreError no_such_user(std::int64_t user_id) {
  return with_said(CoreError::invalid(fmt::format("no user with id {}", user_id)),
                   said("people.noSuchUser", {{"id", std::to_string(user_id)}}));
}

velk::Expected<std::vector<Role>, CoreError> read_roles(const Connection& db) {
  auto stmt = db.prepare("SELECT id, name, is_admin FROM _sys_roles ORDER BY is_admin DESC, name");
  if (!stmt) return db_failure(stmt.error());
  std::vector<Role> roles;
  while (true) {
    auto row = stmt->step();
    if (!row) return db_failure(row.error());
    if (!*row) break;
    roles.push_back(Role{stmt->column_int64(0), stmt->column_text(1), stmt->column_int64(2) != 0});
  }
  return roles;
}

velk::Expected<std::vector<User>, CoreError> read_users(const Connection& db) {
  auto stmt = db.prepare(
      "SELECT u.id, u.login, u.display_name, u.is_active,"
      " EXISTS (SELECT 1 FROM _sys_user_roles ur JOIN _sys_roles r ON r.id = ur.role_id"
      "         WHERE ur.user_id = u.id AND r.is_admin = 1),"
      " (SELECT r.name FROM _sys_user_roles ur JOIN _sys_roles r ON r.id = ur.role_id"
      "  WHERE ur.user_id = u.id ORDER BY r.is_admin DESC, r.name LIMIT 1)"
      " FROM _sys_users u ORDER BY u.display_name");
  if (!stmt) return db_failure(stmt.error());
  std::vector<User> users;
  while (true) {
    auto row = stmt->step();
    if (!row) return db_failure(row.error());
    if (!*row) break;
    users.push_back(User{stmt->column_int64(0), stmt->column_text(1), stmt->column_text(2), stmt->column_int64(3) != 0,
                         stmt->column_int64(4) != 0, stmt->column_optional_text(5).value_or("")});
  }
  return users;
}

velk::Expected<std::int64_t, CoreError> role_id_by_name(const Connection& db, std::string_view role) {
  auto id = db.first_int64("SELECT id FROM _sys_roles WHERE name = ?1", role);
  if (!id || !*id) return std::unexpected(no_such_role(role));
  return **id;
}

velk::Expected<std::int64_t, CoreError> add_user(const Connection& db, std::string_view login_sent,
                                                 std::string_view name_sent, const PasswordText& password,
                                                 std::string_view role) {
  const std::string_view login = trim_white_space(login_sent);
  if (login.empty()) {
    return std::unexpected(with_said(CoreError::invalid("a user needs a login name"), said("people.needsLogin")));
  }
  const std::string_view name = trim_white_space(name_sent);
  if (name.empty())
    return std::unexpected(with_said(CoreError::invalid("a user needs a name"), said("people.needsName")));
  if (!password_long_enough(password)) return std::unexpected(short_password_error());
  auto phc = hash_password(password);
  if (!phc) return std::unexpected(phc.error());
  auto role_id = role_id_by_name(db, role);
  if (!role_id) return std::unexpected(role_id.error());
  auto taken = db.first_text("SELECT login FROM _sys_users WHERE login = ?1 COLLATE NOCASE", login);
  if (!taken) return db_failure(taken.error());
  if (*taken) {
    return std::unexpected(
        with_said(CoreError::conflict(fmt::format("a user with the login '{}' already exists", **taken)),
                  said("people.loginTaken", {{"login", **taken}})));
  }
  // One savepoint for both inserts: an account is never left without its role.
  auto savepoint = PeopleSavepoint::begin(db);
  if (!savepoint) return std::unexpected(savepoint.error());
  if (auto done =
          db.run("INSERT INTO _sys_users (login, display_name, password_hash) VALUES (?1, ?2, ?3)", login, name, *phc);
      !done) {
    return db_failure(done.error());
  }
  const std::int64_t id = sqlite3_last_insert_rowid(db.handle());
  if (auto done = db.run("INSERT INTO _sys_user_roles (user_id, role_id) VALUES (?1, ?2)", id, *role_id); !done) {
    return db_failure(done.error());
  }
  if (auto done = savepoint->release(); !done) return std::unexpected(done.error());
  return id;
}

velk::Expected<void, CoreError> remove_user(const Connection& db, std::int64_t user_id) {
  if (auto done = db.run("DELETE FROM _sys_users WHERE id = ?1", user_id); !done) return db_failure(done.error());
  if (db.changes() == 0) return std::unexpected(no_such_user(user_id));
  return {};
}

velk::Expected<void, CoreError> change_user_active(const Connection& db, std::int64_t user_id, bool active) {
  if (auto done = db.run("UPDATE _sys_users SET is_active = ?2 WHERE id = ?1", user_id, active ? 1 : 0); !done) {
    return db_failure(done.error());
  }
  if (db.changes() == 0) return std::unexpected(no_such_user(user_id));
  return {};
}

velk::Expected<void, CoreError> change_user_role(const Connection& db, std::int64_t user_id, std::string_view role) {
  auto role_id = role_id_by_name(db, role);
  if (!role_id) return std::unexpected(role_id.error());
  auto savepoint = PeopleSavepoint::begin(db);
  if (!savepoint) return std::unexpected(savepoint.error());
  auto count = db.first_int64("SELECT count(*) FROM _sys_users WHERE id = ?1", user_id);
  if (!count) return db_failure(count.error());
  if (count->value_or(0) == 0) return std::unexpected(no_such_user(user_id));
  if (auto done = db.run("DELETE FROM _sys_user_roles WHERE user_id = ?1", user_id); !done)
    return db_failure(done.error());
  if (auto done = db.run("INSERT INTO _sys_user_roles (user_id, role_id) VALUES (?1, ?2)", user_id, *role_id); !done) {
    return db_failure(done.error());
  }
  return savepoint->release();
}

}  // namespace velk::core::people
