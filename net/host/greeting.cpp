// Pairing with a code or the here secret, and signing in with the throttle and the sign-in log.
#include "net/host/greeting.hpp"

#include <fmt/core.h>

#include "core/db/digest.hpp"
#include "core/db/formats/format.hpp"
#include "core/engine/desks/desk_greeting.hpp"
#include "core/people/password_hash.hpp"
#include "core/people/sign_in_check.hpp"
#include "core/people/sign_in_records.hpp"
#include "core/value/said/said_build.hpp"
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

// The try's row is written unless this address has logged too many lately; the tries left out
// are told beside the next row that is written. Asked under the engine's lock, with the outcome.
bool admit_row(HostState& host, const std::optional<std::string>& address) {
  const auto decision = host.sign_in_log.admit(address.value_or(""), host.now());
  if (!decision.write) return false;
  if (decision.skipped_before > 0) {
    host.report(fmt::format("velk: {} sign-in tries from {} were not logged", decision.skipped_before,
                            address.value_or("an unknown address")));
  }
  return true;
}

// The sign-in goes on (the person is who they say), but the log is the office's record of who came
// in, so a row it could not keep is said where the person can find it.
void journal_unlogged(const HostState& host, std::string_view login, const std::optional<std::string>& address,
                      const std::optional<core::engine::UnloggedTry>& unlogged) {
  if (!unlogged) return;
  host.journal(fmt::format("the sign-in try of '{}' from {} ({}) could not be written to the sign-in log: {}", login,
                           address.value_or("an unknown address"), core::people::signin_outcome_name(unlogged->outcome),
                           unlogged->error.text()));
}

// Stores the new device (revoking the one it replaces) and writes the Welcome.
velk::Expected<std::optional<SignedInDesk>, NetError> store_device(HostState& host, ByteStream& stream,
                                                                   std::string_view device_name,
                                                                   const std::optional<std::string>& replaces,
                                                                   std::string host_proof) {
  auto token = core::engine::pair_device(*host.engine, device_name, replaces);
  if (!token) return refuse(stream, token.error().text());
  if (auto r = write_record(stream, Welcome{welcome::Paired{std::move(*token), std::move(host_proof)}}); !r) {
    return std::unexpected(std::move(r.error()));
  }
  return std::optional<SignedInDesk>{};
}

velk::Expected<std::optional<SignedInDesk>, NetError> pair_with_code(HostState& host, const greeting::Pair& g,
                                                                     ByteStream& stream) {
  std::lock_guard slot(host.pairing_lock);
  if (host.spent_code_key && proofs_equal(g.proof, pairing_proof(ProofLabel::desk_pairing, *host.spent_code_key,
                                                                 host.identity.fingerprint, g.nonce))) {
    return refuse(stream, "that code was already used to pair a computer — ask the host for a new one",
                  core::value::said("pairing.codeSpent"));
  }
  if (!host.pairing) {
    return refuse(stream, "this computer is not ready to pair — choose 'Add a computer' on the host first");
  }
  const auto check = check_pairing_code(*host.pairing, host.identity.fingerprint, g.nonce, g.proof, host.now());
  if (std::holds_alternative<code_check::Expired>(check)) {
    return refuse(stream, "that code has expired — ask the host for a new one");
  }
  if (std::holds_alternative<code_check::UsedUp>(check)) {
    return refuse(stream, "that code has no attempts left — ask the host for a new one",
                  core::value::said("pairing.noAttemptsLeft"));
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
  host.spent_code_key = std::move(host.pairing->code_key);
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
  std::optional<std::int64_t> device_id;
  core::engine::SignInTry attempt{
      g.login, address, [&](SignInOutcome outcome, std::optional<std::int64_t> user_id) {
        // A desk signs in twice, once for its requests and once for the host's news, which is one
        // attempt of its person: the second, made while the first is connected, leaves no row.
        if (outcome == SignInOutcome::ok && user_id && device_id && desk_connected(*host, *user_id, *device_id)) {
          return false;
        }
        return admit_row(*host, address);
      }};
  // Failures are counted per login and desk: a computer that keeps failing for a login slows only
  // itself, and its throttled tries are logged under its name, so the host sees which one it is.
  const std::string desk = core::db::sha256_hex(g.device_token);
  if (auto wait = host->throttle.wait_for(g.login, desk, host->now())) {
    std::optional<core::people::SignInDevice> named;
    if (auto known = host->throttle.named_desk(g.login, desk)) {
      named = core::people::SignInDevice{known->device_id, std::move(known->device_name)};
    }
    journal_unlogged(*host, g.login, address,
                     core::engine::log_sign_in_try(*host->engine, attempt, SignInOutcome::throttled, named));
    return refuse(stream, fmt::format("too many sign-in attempts — wait {} second(s) and try again", *wait),
                  core::value::said("signIn.throttled", {{"count", std::to_string(*wait)}}));
  }

  core::engine::SignInLook look = core::engine::look_up_sign_in(*host->engine, attempt, g.device_token);
  journal_unlogged(*host, g.login, address, look.unlogged);
  if (!look.device) {
    return refuse(stream, "this computer is no longer paired with the database — pair it again",
                  core::value::said("signIn.notPaired"));
  }
  const core::people::Device& device = *look.device;
  device_id = device.id;
  core::engine::SignInSettled settled;
  {
    // The hashing runs with the engine's lock free. The pool lets only so many run at once, each in
    // a buffer it keeps, and the others wait their turn for one, so a crowd of desks signing in
    // together neither maps a buffer each nor takes every core.
    const core::people::WorkMemoryPool::Lease memory = host->sign_in_memory.lend_in_turn(host->now());
    const bool matched = core::people::sign_in_password_matches(look.account, g.password, memory);
    settled = core::engine::settle_sign_in(*host->engine, attempt, look, matched, g.password, memory);
  }
  journal_unlogged(*host, g.login, address, settled.unlogged);
  const core::people::SignInCheck& outcome = settled.outcome;
  const auto* signed_in = std::get_if<core::people::sign_in::SignedIn>(&outcome);
  if (signed_in == nullptr) {
    host->throttle.note_failure(g.login, desk, host->now(), ThrottledDesk{device.id, device.name});
    if (settled.has_accounts) {
      return refuse(stream, "that name and password do not match an active account",
                    core::value::said("signIn.wrongPassword"));
    }
    return refuse(stream,
                  "nobody has an account on this database yet — on the host computer, open Settings → Users & "
                  "permissions and create one, then sign in with it here",
                  core::value::said("signIn.noAccounts"));
  }
  host->throttle.clear(g.login, desk);
  const core::people::User& user = signed_in->user;
  DeskGuard guard = register_desk(host, user.id, device.id, user.display_name, device.name, address);
  const std::uint64_t link = host->requests.new_link();
  // A host playing an earlier release keeps no account of requests, as that release kept none.
  std::optional<std::uint64_t> told_link;
  if (host->settings.own_version >= core::compat::versions::v1_7_7) told_link = link;
  Welcome welcome{welcome::Authenticated{user.id, user.display_name, user.is_admin,
                                         core::compat::format_desk_version(host->settings.own_version), told_link}};
  if (auto r = write_record(stream, welcome); !r) {
    guard.release();
    return std::unexpected(std::move(r.error()));
  }
  core::access::Caller caller{user.display_name, user.id, user.is_admin, false};
  return std::optional<SignedInDesk>{SignedInDesk{std::move(caller), std::move(settled.created_at), std::move(guard),
                                                  device.id, g.desk_version,
                                                  core::compat::settle_desk_version(g.desk_version), link}};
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
