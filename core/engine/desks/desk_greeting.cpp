// The database's part of a desk's greeting, each step in a turn of the engine's lock of its own.
#include "core/engine/desks/desk_greeting.hpp"

#include <mutex>
#include <utility>
#include <variant>

#include "core/db/system_tables/meta.hpp"
#include "core/people/accounts.hpp"
#include "core/people/devices.hpp"
#include "core/value/overload.hpp"

namespace velk::core::engine {
namespace {

// Writes the try's row where the host wants it written. The engine's lock is held.
std::optional<UnloggedTry> log_try_locked(Engine& engine, const SignInTry& attempt, std::optional<std::int64_t> user_id,
                                          const std::optional<people::SignInDevice>& device,
                                          people::SignInOutcome outcome) {
  if (attempt.writes_row && !attempt.writes_row(outcome, user_id)) return std::nullopt;
  auto logged =
      people::log_signin(engine.database.connection, attempt.login, user_id, device, outcome, attempt.address);
  if (!logged) return UnloggedTry{outcome, std::move(logged.error())};
  return std::nullopt;
}

}  // namespace

DatabaseNames database_names(Engine& engine) {
  std::lock_guard lock(engine.mutex());
  const Connection& db = engine.database.connection;
  DatabaseNames names{"database", std::nullopt};
  if (auto name = meta_value(db, "display_name"); name && *name) names.display_name = **name;
  if (auto id = meta_value(db, "database_id")) names.database_id = *id;
  return names;
}

velk::Expected<std::string, CoreError> pair_device(Engine& engine, std::string_view device_name,
                                                   const std::optional<std::string>& replaces) {
  std::lock_guard lock(engine.mutex());
  const Connection& db = engine.database.connection;
  if (replaces) {
    velk::ignore(people::revoke_device_by_token(db, *replaces),
                 "a device token that cannot be revoked is refused at sign-in once the new pairing names this device");
  }
  return people::add_device(db, device_name);
}

void free_person_locks(Engine& engine, std::int64_t user_id) {
  std::lock_guard lock(engine.mutex());
  release_user_locks(engine, user_id);
}

std::optional<UnloggedTry> log_sign_in_try(Engine& engine, const SignInTry& attempt, people::SignInOutcome outcome,
                                           const std::optional<people::SignInDevice>& device) {
  std::lock_guard lock(engine.mutex());
  return log_try_locked(engine, attempt, std::nullopt, device, outcome);
}

SignInLook look_up_sign_in(Engine& engine, const SignInTry& attempt, std::string_view device_token) {
  std::lock_guard lock(engine.mutex());
  const Connection& db = engine.database.connection;
  SignInLook look;
  auto touched = people::touch_device(db, device_token);
  if (!touched || !*touched) {
    std::optional<people::SignInDevice> named;
    if (auto known = people::device_by_token(db, device_token)) named = people::SignInDevice{known->id, known->name};
    look.unlogged = log_try_locked(engine, attempt, std::nullopt, named, people::SignInOutcome::device_revoked);
    return look;
  }
  look.device = std::move(**touched);
  look.account = people::sign_in_account(db, attempt.login);
  return look;
}

SignInSettled settle_sign_in(Engine& engine, const SignInTry& attempt, const SignInLook& look, bool matched,
                             const people::PasswordText& password, const people::WorkMemoryPool::Lease& memory) {
  std::lock_guard lock(engine.mutex());
  const Connection& db = engine.database.connection;
  SignInSettled settled;
  auto account = people::sign_in_account(db, attempt.login);
  if (account != look.account) matched = people::sign_in_password_matches(account, password, memory);
  if (auto judged = people::judge_sign_in(db, std::move(account), matched)) settled.outcome = std::move(*judged);
  std::optional<std::int64_t> user_id;
  people::SignInOutcome logged = people::SignInOutcome::unknown_login;
  std::visit(Overload{[&](const people::sign_in::SignedIn& s) {
                        user_id = s.user.id;
                        logged = people::SignInOutcome::ok;
                        if (auto c = people::user_created_at(db, s.user.id)) settled.created_at = *c;
                      },
                      [&](const people::sign_in::WrongPassword& w) {
                        user_id = w.user_id;
                        logged = people::SignInOutcome::wrong_password;
                      },
                      [&](const people::sign_in::UnknownLogin&) {},
                      [&](const people::sign_in::Suspended& s) {
                        user_id = s.user_id;
                        logged = people::SignInOutcome::suspended;
                      }},
             settled.outcome);
  if (logged != people::SignInOutcome::ok) {
    auto users = people::read_users(db);
    settled.has_accounts = !users || !users->empty();
  }
  std::optional<people::SignInDevice> device;
  if (look.device) device = people::SignInDevice{look.device->id, look.device->name};
  settled.unlogged = log_try_locked(engine, attempt, user_id, device, logged);
  return settled;
}

}  // namespace velk::core::engine
