// The database's part of a desk's greeting at the sharing host: what its Hello names, pairing a
// device, signing in, and the record locks a person leaves when their last desk goes. Each step
// takes the engine's lock for its own reading and writing only. A sign-in's Argon2id check, tens
// of milliseconds, runs between two such steps with the lock free, so the requests of the desks
// already at work do not wait behind somebody's sign-in.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/engine/state/engine_core.hpp"
#include "core/expected.hpp"
#include "core/people/account_records.hpp"
#include "core/people/password_text.hpp"
#include "core/people/sign_in_check.hpp"
#include "core/people/sign_in_log.hpp"
#include "core/people/work_memory_pool.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::engine {

// The database's name ("database" where none is stored) and identity, as a Hello names them.
struct DatabaseNames {
  std::string display_name;
  std::optional<std::string> database_id;
};
DatabaseNames database_names(Engine& engine);

// Pairs a new device, first revoking the one it replaces where one is named: its token.
velk::Expected<std::string, CoreError> pair_device(Engine& engine, std::string_view device_name,
                                                   const std::optional<std::string>& replaces);

// Frees every record lock a person holds, as when the last of their desks has gone.
void free_person_locks(Engine& engine, std::int64_t user_id);

// One sign-in try, as the sign-in log writes it.
struct SignInTry {
  std::string_view login;
  const std::optional<std::string>& address;
  // Asked under the lock, once the try's outcome is known, whether its row is written: a host
  // writes only so many of one address's tries, and none for the second link of a desk already in.
  std::function<bool(people::SignInOutcome, std::optional<std::int64_t> user_id)> writes_row;
};

// A try whose row the sign-in log could not keep, and why.
struct UnloggedTry {
  people::SignInOutcome outcome;
  CoreError error;
};

// Logs a try refused before anything was read (the login is throttled at that desk), naming the
// desk where the host knows it.
std::optional<UnloggedTry> log_sign_in_try(Engine& engine, const SignInTry& attempt, people::SignInOutcome outcome,
                                           const std::optional<people::SignInDevice>& device = std::nullopt);

// What a sign-in reads before its password is hashed.
struct SignInLook {
  // The paired device, now marked seen; none for a revoked or unknown one, whose try is logged.
  std::optional<people::Device> device;
  // The account the login names, where its device is paired.
  std::optional<people::SignInAccount> account;
  std::optional<UnloggedTry> unlogged;
};
SignInLook look_up_sign_in(Engine& engine, const SignInTry& attempt, std::string_view device_token);

// The sign-in's outcome once `matched` was hashed against `look.account` with the lock let go. The
// account is read again first: one changed meanwhile (a new password, suspended, removed, another
// login's) is judged as it stands now, hashed again here, under the lock, so no sign-in is let in
// by a password that was already replaced. `look.device` is a paired device.
struct SignInSettled {
  people::SignInCheck outcome = people::sign_in::UnknownLogin{};
  std::optional<std::string> created_at;
  // False when the database holds no account at all, which a refusal tells apart.
  bool has_accounts = true;
  std::optional<UnloggedTry> unlogged;
};
SignInSettled settle_sign_in(Engine& engine, const SignInTry& attempt, const SignInLook& look, bool matched,
                             const people::PasswordText& password, const people::WorkMemoryPool::Lease& memory);

}  // namespace velk::core::engine
