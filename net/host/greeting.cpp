// Pairing with a code or the here secret, and signing in with the throttle and the sign-in log.
#include "net/host/greeting.hpp"

#include <fmt/core.h>

#include "core/db/format.hpp"
#include "core/people/accounts.hpp"
#include "core/people/devices.hpp"
#include "core/people/sign_in_check.hpp"
#include "core/people/sign_in_log.hpp"
#include "core/value/overload.hpp"
#include "core/value/said_build.hpp"
#include "net/wire/frame.hpp"
#include "core/expected.hpp"

namespace velk::net {
namespace {

using core::people::SignInOutcome;

velk::Expected<std::optional<SignedInDesk>, NetError> refuse(ByteStream& stream, std::string reason,
                                                             std::optional<core::value::Said> said = {}) {
  if (auto r = write_record(stream, Welcome{welcome::Refused{std::move(reason), std::move(said)}}); !r) {
    return std::unexpected(std::move(r.error()));
  }
  return std::optional<SignedInDesk>{};
}

// Logs one try, unless this address has logged too many lately; the tries left out are told
// beside the next row that is written. The engine lock is held.
void log_try(HostState& host, std::string_view login, std::optional<std::int64_t> user_id,
             const std::optional<core::people::SignInDevice>& device, SignInOutcome outcome,
             const std::optional<std::string>& address) {
  const auto decision = host.sign_in_log.admit(address.value_or(""), host.now());
  if (!decision.write) return;
  if (decision.skipped_before > 0) {
    host.report(fmt::format("velk: {} sign-in tries from {} were not logged", decision.skipped_before,
                            address.value_or("an unknown address")));
  }
  // The sign-in goes on (the person is who they say), but the log is the office's record of who
  // came in, so a row it could not keep is said where the person can find it.
  if (auto logged =
          core::people::log_signin(host.engine->database.connection, login, user_id, device, outcome, address);
      !logged) {
    host.journal(fmt::format("the sign-in try of '{}' from {} ({}) could not be written to the sign-in log: {}", login,
                             address.value_or("an unknown address"), core::people::signin_outcome_name(outcome),
                             logged.error().text()));
  }
}

// Stores the new device (revoking the one it replaces) and writes the Welcome; the engine lock is
// taken here.
velk::Expected<std::optional<SignedInDesk>, NetError> store_device(HostState& host, ByteStream& stream,
                                                                   std::string_view device_name,
                                                                   const std::optional<std::string>& replaces,
                                                                   std::string host_proof) {
  velk::Expected<std::string, core::value::CoreError> token = std::unexpected(core::value::CoreError::invalid(""));
  {
    std::lock_guard lock(host.engine->mutex());
    const auto& db = host.engine->database.connection;
    if (replaces)
      velk::ignore(
          core::people::revoke_device_by_token(db, *replaces),
          "a device token that cannot be revoked is refused at sign-in once the new pairing names this device");
    token = core::people::add_device(db, device_name);
  }
  if (!token) return refuse(stream, token.error().text());
  if (auto r = write_record(stream, Welcome{welcome::Paired{std::move(*token), std::move(host_proof)}}); !r) {
    return std::unexpected(std::move(r.error()));
  }
  return std::optional<SignedInDesk>{};
}

velk::Expected<std::optional<SignedInDesk>, NetError> pair_with_code(HostState& host, const greeting::Pair& g,
                                                                     ByteStream& stream) {
  std::lock_guard slot(host.pairing_lock);
  if (!host.pairing) {
    return refuse(stream, "this computer is not ready to pair — choose 'Add a computer' on the host first");
  }
  const auto check = check_pairing_code(*host.pairing, host.identity.fingerprint, g.nonce, g.proof, host.now());
  if (std::holds_alternative<code_check::Expired>(check)) {
    return refuse(stream, "that code has expired — ask the host for a new one");
  }
  if (const auto* wrong = std::get_if<code_check::Wrong>(&check)) {
    // The keys let a desk show the refusal in its person's language; the reason stays as older desks read it.
    if (wrong->attempts_left > 0) {
      return refuse(stream, fmt::format("that code is not right — {} attempt(s) left", wrong->attempts_left),
                    core::value::said("pairing.wrongCode", {{"count", std::to_string(wrong->attempts_left)}}));
    }
    return refuse(stream, "that code is not right, and there are no attempts left — ask for a new one",
                  core::value::said("pairing.codeUsedUp"));
  }
  std::string proof =
      pairing_proof(ProofLabel::host_pairing, host.pairing->code_key, host.identity.fingerprint, g.nonce);
  // The code is used up whatever storing the device gives.
  host.pairing.reset();
  return store_device(host, stream, g.device_name, g.replaces, std::move(proof));
}

velk::Expected<std::optional<SignedInDesk>, NetError> pair_here(HostState& host, const greeting::PairHere& g,
                                                                ByteStream& stream, bool on_this_computer) {
  if (!on_this_computer) {
    return refuse(stream,
                  "pairing without a code works only on the computer that has the database open — pair with the "
                  "code its screen shows",
                  core::value::said("here.notThisComputer"));
  }
  std::optional<std::string> secret;
  {
    std::lock_guard lock(host.here_lock);
    secret = host.here_secret;
  }
  if (!secret) {
    return refuse(stream, "the window sharing this database has stopped sharing it — open it again",
                  core::value::said("here.closed"));
  }
  const std::string expected = here_proof(ProofLabel::desk_here, *secret, host.identity.fingerprint, g.nonce);
  if (!proofs_equal(g.proof, expected)) {
    return refuse(stream,
                  "this window could not join without a code — pair with the code from the screen of the window "
                  "that shares it",
                  core::value::said("here.proof"));
  }
  std::string proof = here_proof(ProofLabel::host_here, *secret, host.identity.fingerprint, g.nonce);
  return store_device(host, stream, g.device_name, g.replaces, std::move(proof));
}

velk::Expected<std::optional<SignedInDesk>, NetError> authenticate(const std::shared_ptr<HostState>& host,
                                                                   const greeting::Authenticate& g, ByteStream& stream,
                                                                   const std::optional<std::string>& address) {
  if (auto wait = host->throttle.wait_for(g.login, host->now())) {
    {
      std::lock_guard lock(host->engine->mutex());
      log_try(*host, g.login, std::nullopt, std::nullopt, SignInOutcome::throttled, address);
    }
    return refuse(stream, fmt::format("too many sign-in attempts — wait {} second(s) and try again", *wait),
                  core::value::said("signIn.throttled", {{"count", std::to_string(*wait)}}));
  }

  std::optional<core::people::Device> device;
  core::people::SignInCheck outcome = core::people::sign_in::UnknownLogin{};
  std::optional<std::string> created_at;
  bool has_accounts = true;
  {
    std::lock_guard lock(host->engine->mutex());
    // Taken under the lock the check runs in: one sign-in hashes at a time, so one buffer serves
    // them all, and a desk's two connections signing in together do not map two.
    const core::people::WorkMemoryPool::Lease memory = host->sign_in_memory.lend(host->now());
    const auto& db = host->engine->database.connection;
    auto touched = core::people::touch_device(db, g.device_token);
    if (!touched || !*touched) {
      std::optional<core::people::SignInDevice> named;
      if (auto known = core::people::device_by_token(db, g.device_token))
        named = core::people::SignInDevice{known->id, known->name};
      log_try(*host, g.login, std::nullopt, named, SignInOutcome::device_revoked, address);
      device.reset();
    } else {
      device = **touched;
      if (auto checked = core::people::check_sign_in(db, g.login, g.password, memory)) outcome = std::move(*checked);
      std::optional<std::int64_t> user_id;
      SignInOutcome logged = SignInOutcome::unknown_login;
      std::visit(core::value::Overload{[&](const core::people::sign_in::SignedIn& s) {
                                         user_id = s.user.id;
                                         logged = SignInOutcome::ok;
                                         if (auto c = core::people::user_created_at(db, s.user.id)) created_at = *c;
                                       },
                                       [&](const core::people::sign_in::WrongPassword& w) {
                                         user_id = w.user_id;
                                         logged = SignInOutcome::wrong_password;
                                       },
                                       [&](const core::people::sign_in::UnknownLogin&) {},
                                       [&](const core::people::sign_in::Suspended& s) {
                                         user_id = s.user_id;
                                         logged = SignInOutcome::suspended;
                                       }},
                 outcome);
      if (logged != SignInOutcome::ok) {
        auto users = core::people::read_users(db);
        has_accounts = !users || !users->empty();
      }
      // A desk signs in twice, once for its requests and once for the host's news, which is one
      // attempt of its person: the second, made while the first is connected, leaves no row.
      const bool second_link = logged == SignInOutcome::ok && desk_connected(*host, *user_id, device->id);
      if (!second_link) {
        log_try(*host, g.login, user_id, core::people::SignInDevice{device->id, device->name}, logged, address);
      }
    }
  }
  if (!device) {
    return refuse(stream, "this computer is no longer paired with the database — pair it again",
                  core::value::said("signIn.notPaired"));
  }
  const auto* signed_in = std::get_if<core::people::sign_in::SignedIn>(&outcome);
  if (signed_in == nullptr) {
    host->throttle.note_failure(g.login, host->now());
    if (has_accounts) {
      return refuse(stream, "that name and password do not match an active account",
                    core::value::said("signIn.wrongPassword"));
    }
    return refuse(stream,
                  "nobody has an account on this database yet — on the host computer, open Settings → Users & "
                  "permissions and create one, then sign in with it here",
                  core::value::said("signIn.noAccounts"));
  }
  host->throttle.clear(g.login);
  const core::people::User& user = signed_in->user;
  DeskGuard guard = register_desk(host, user.id, device->id, user.display_name, device->name, address);
  Welcome welcome{welcome::Authenticated{user.id, user.display_name, user.is_admin,
                                         core::compat::format_desk_version(host->settings.own_version)}};
  if (auto r = write_record(stream, welcome); !r) {
    guard.release();
    return std::unexpected(std::move(r.error()));
  }
  core::access::Caller caller{user.display_name, user.id, user.is_admin, false};
  return std::optional<SignedInDesk>{SignedInDesk{std::move(caller), std::move(created_at), std::move(guard),
                                                  device->id, g.desk_version,
                                                  core::compat::settle_desk_version(g.desk_version)}};
}

}  // namespace

velk::Expected<std::optional<SignedInDesk>, NetError> handle_greeting(const std::shared_ptr<HostState>& host,
                                                                      const Greeting& greeting, ByteStream& stream,
                                                                      const std::optional<std::string>& address,
                                                                      bool on_this_computer) {
  if (const auto* pair = std::get_if<greeting::Pair>(&greeting)) return pair_with_code(*host, *pair, stream);
  if (const auto* here = std::get_if<greeting::PairHere>(&greeting)) {
    return pair_here(*host, *here, stream, on_this_computer);
  }
  return authenticate(host, std::get<greeting::Authenticate>(greeting), stream, address);
}

}  // namespace velk::net
