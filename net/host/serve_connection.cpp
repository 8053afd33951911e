// One desk's connection on the host: TLS, Hello, greeting, then its numbered requests.
#include <fmt/core.h>

#include "core/db/meta.hpp"
#include "core/engine/desk_request_checks.hpp"
#include "core/engine/engine.hpp"
#include "core/engine/read_aside.hpp"
#include "core/engine/turn_holder.hpp"
#include "core/people/devices.hpp"
#include "core/people/sign_in_check.hpp"
#include "core/protocol/command_shape.hpp"
#include "core/engine/gates.hpp"
#include "core/protocol/wire.hpp"
#include "core/value/said_build.hpp"
#include "net/host/greeting.hpp"
#include "net/host/host.hpp"
#include "net/host/reply_text.hpp"
#include "net/tls/tls_stream.hpp"
#include "net/wire/frame.hpp"

namespace velk::net {
namespace {

// Holds the connection's place in the handshake room until its greeting has come.
class PendingPlace {
 public:
  PendingPlace(HostState& host, std::uint64_t ticket) : host_(&host), ticket_(ticket) {}
  PendingPlace(const PendingPlace&) = delete;
  PendingPlace& operator=(const PendingPlace&) = delete;
  ~PendingPlace() { leave(); }
  void leave() {
    if (host_ != nullptr) host_->handshakes.leave(ticket_);
    host_ = nullptr;
  }

 private:
  HostState* host_;
  std::uint64_t ticket_;
};

void end_with(const HostState& host, const NetError& error) { host.report("velk: connection ended: " + error.text()); }

std::string database_display_name(HostState& host) {
  std::lock_guard lock(host.engine->mutex());
  auto name = core::db::meta_value(host.engine->database.connection, "display_name");
  if (!name || !*name) return "database";
  return **name;
}

Hello make_hello(HostState& host) {
  Hello hello;
  {
    const auto now = host.now();
    std::lock_guard lock(host.pairing_lock);
    hello.pairing_open = host.pairing && pairing_open(*host.pairing, now);
  }
  hello.server = host.server;
  hello.database = database_display_name(host);
  {
    std::lock_guard lock(host.engine->mutex());
    if (auto id = core::db::meta_value(host.engine->database.connection, "database_id")) hello.database_id = *id;
  }
  {
    std::lock_guard lock(host.here_lock);
    hello.pairs_here = host.here_secret.has_value();
  }
  return hello;
}

// The greeting carries a password: a refusal must not quote any of it, so only the place is told.
velk::Expected<Greeting, NetError> read_greeting(ByteStream& stream) {
  auto body = read_frame(stream, greeting_frame_limit);
  if (!body) return std::unexpected(std::move(body.error()));
  auto greeting = core::json::from_text<Greeting>(*body);
  if (!greeting) {
    return std::unexpected(NetError::json(fmt::format("the greeting could not be read at line {} column {}",
                                                      greeting.error().line, greeting.error().column)));
  }
  return std::move(*greeting);
}

// The first release whose desks read "net.importRunning" as a wait and ask again.
constexpr core::compat::DeskVersion desk_told_of_imports = core::compat::versions::v1_7_5;

core::value::CommandError denied(std::string action, std::string_view key) {
  return core::value::CommandError{core::value::command_error::Denied{std::move(action), core::value::said(key)}};
}

// Runs one request after checking that the account and device still hold: a reading on a read
// lane of the engine, anything else under the engine lock.
core::protocol::ReplyResult run_desk_request(HostState& host, SignedInDesk& desk,
                                             const core::protocol::Command& command, std::string_view frame_text) {
  core::engine::Engine& engine = *host.engine;
  // A reading whose account and device still hold is served beside the lock, at one state.
  if (auto aside = core::engine::answer_desk_aside(engine, desk.caller, desk.device_id, desk.created_at, desk.version,
                                                   command)) {
    if (!*aside) return std::move(aside->error());
    return std::move(**aside);
  }
  std::unique_lock lock(engine.mutex(), std::defer_lock);
  if (!lock.try_lock()) {
    // Behind an import's turn a desk of this release is told whose import it is and asks again;
    // an older desk, which would take the answer for a failure, waits in line as it always did.
    if (desk.version >= desk_told_of_imports) {
      if (auto held = engine.turn_for.held()) return core::engine::waiting_for_turn(*held);
    }
    lock.lock();
  }
  // The standing, the gates and the command's own reading check the file's state once between
  // them; the turn ends before the lock is let go.
  std::optional<core::data::MemoTurn> turn(std::in_place, engine.read_memo);
  const core::people::DeskStanding standing =
      core::engine::desk_standing(engine, desk.device_id, desk.caller.user_id, desk.created_at);
  if (standing == core::people::DeskStanding::account_gone) {
    turn.reset();
    lock.unlock();
    desk.guard.forget();
    return denied("use this database: the account has been suspended or removed", "denied.accountGone");
  }
  if (standing == core::people::DeskStanding::device_revoked) {
    return denied(
        "use this database from this computer: its pairing has been revoked — pair it again from the host's Sharing "
        "screen",
        "denied.deviceRevoked");
  }
  if (auto gate = core::engine::gate_remote_request(engine, desk.caller, command); !gate)
    return std::move(gate.error());
  auto checked = core::engine::desk_request_checks(engine, desk.caller, desk.version, command, frame_text,
                                                   [&host](std::string_view line) { host.report(line); });
  if (!checked) return std::move(checked.error());
  auto answer = core::engine::handle_request_locked(engine, desk.caller, *checked);
  if (!answer) {
    core::engine::prepare_error_for_desk(engine, *checked, desk.version, answer.error());
    return std::move(answer.error());
  }
  core::engine::prepare_answer_for_desk(engine, desk.caller, *checked, desk.version, *answer);
  turn.reset();
  const std::uint64_t change = core::engine::claim_checkpoint(engine);
  lock.unlock();
  core::engine::run_checkpoint(engine, change);
  return std::move(*answer);
}

velk::Expected<void, NetError> send_reply(ByteStream& stream, const core::protocol::Reply& reply) {
  return write_frame(stream, reply_text(reply));
}

core::protocol::Reply news_push(std::uint64_t high) {
  return core::protocol::Reply{
      0, core::protocol::ReplyResult{
             core::protocol::Response::make<core::protocol::ResponseKind::news>({high, false, {}})}};
}

// The request loop of a signed-in desk; the result is the error it ended with, or none (quietly).
std::optional<NetError> serve_desk(HostState& host, TlsStream& stream, SignedInDesk& desk, std::uint64_t last_sent) {
  std::string buffer;
  std::optional<MonoClock::time_point> stall_since;
  for (;;) {
    if (host.stopped.load()) return std::nullopt;
    const std::uint64_t high = host.engine->latest_notice_number();
    if (high > last_sent) {
      if (auto r = send_reply(stream, news_push(high)); !r) return std::move(r.error());
      last_sent = high;
    }
    auto got = fill_receive_buffer(stream, buffer);
    if (!got) {
      if (got.error().timed_out()) {
        if (buffer.empty()) {
          stall_since.reset();
          continue;
        }
        const auto now = host.now();
        if (!stall_since) stall_since = now;
        if (now - *stall_since >= host.settings.stall_limit) {
          return NetError::io("the client announced a message and stopped sending it");
        }
        continue;
      }
      if (got.error().closed()) return std::nullopt;
      return std::move(got.error());
    }
    if (*got == 0) return std::nullopt;
    for (;;) {
      auto frame = take_frame(buffer);
      if (!frame) return std::move(frame.error());
      if (!*frame) break;
      const std::string& body = **frame;
      auto request = core::json::from_text<core::protocol::Request>(body);
      if (!request) {
        auto envelope = core::json::from_text<core::protocol::Envelope>(body);
        if (!envelope) return NetError::json(envelope.error().text());
        if (host.stopped.load()) return std::nullopt;
        if (auto r = send_reply(
                stream, core::protocol::Reply{envelope->id,
                                              core::protocol::ReplyResult{core::protocol::unknown_command_error()}});
            !r) {
          return std::move(r.error());
        }
        continue;
      }
      if (host.stopped.load()) return std::nullopt;
      auto result = run_desk_request(host, desk, request->command, body);
      if (auto r = send_reply(stream, core::protocol::Reply{request->id, std::move(result)}); !r)
        return std::move(r.error());
    }
    stall_since.reset();
  }
}

}  // namespace

void serve_connection(Socket socket, std::shared_ptr<HostState> state, std::uint64_t ticket) {
  PendingPlace pending(*state, ticket);
  LiveConnection live(*state, socket.fd());
  std::optional<std::string> address;
  if (auto peer = peer_of(socket)) address = peer->ip_text();
  if (auto r = set_no_delay(socket); !r) return end_with(*state, r.error());
  if (auto r = set_timeouts(socket, state->settings.handshake.deadline, state->settings.write_timeout); !r) {
    return end_with(*state, r.error());
  }
  auto stream = TlsStream::accept(std::move(socket), state->tls);
  if (!stream) return end_with(*state, stream.error());
  if (auto r = write_record(**stream, make_hello(*state)); !r) return end_with(*state, r.error());
  auto greeting = read_greeting(**stream);
  if (!greeting) {
    if (!greeting.error().closed()) end_with(*state, greeting.error());
    return;
  }
  // The peer has said all it has to say unasked; what is left is the host's own work, which the
  // throttle and the pairing slot bound.
  pending.leave();
  const std::uint64_t last_sent = state->engine->latest_notice_number();
  const bool here = address && is_loopback_peer(*address);
  auto outcome = handle_greeting(state, *greeting, **stream, address, here);
  if (!outcome) return end_with(*state, outcome.error());
  if (!*outcome) return;
  if (auto r = set_read_timeout((*stream)->socket(), state->settings.read_slice); !r) {
    return end_with(*state, r.error());
  }
  if (auto ended = serve_desk(*state, **stream, **outcome, last_sent)) end_with(*state, *ended);
}

}  // namespace velk::net
