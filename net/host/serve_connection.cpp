// One desk's connection on the host: TLS, Hello, greeting, then its numbered requests.
#include <chrono>

#include <fmt/core.h>

#include "core/compat/desk_version.hpp"
#include "core/engine/desks/desk_greeting.hpp"
#include "core/engine/desks/desk_news_mark.hpp"
#include "core/engine/rows/command_table.hpp"
#include "core/engine/desk_request.hpp"
#include "core/engine/engine.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/command_shape.hpp"
#include "core/protocol/wire.hpp"
#include "net/host/greeting.hpp"
#include "net/host/host.hpp"
#include "net/host/reply_text.hpp"
#include "net/host/thread_cache.hpp"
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
  ~PendingPlace() { velk::ignore(leave(), "the connection ends either way"); }
  // False when the room had pushed the connection out first.
  bool leave() {
    const bool held = host_ != nullptr && host_->handshakes.leave(ticket_);
    host_ = nullptr;
    return held;
  }

 private:
  HostState* host_;
  std::uint64_t ticket_;
};

void end_with(const HostState& host, const NetError& error) { host.report("velk: connection ended: " + error.text()); }

Hello make_hello(HostState& host) {
  Hello hello;
  {
    const auto now = host.now();
    std::lock_guard lock(host.pairing_lock);
    hello.pairing_open = host.pairing && pairing_open(*host.pairing, now);
  }
  hello.server = host.server;
  core::engine::DatabaseNames names = core::engine::database_names(*host.engine);
  hello.database = std::move(names.display_name);
  if (names.database_id) hello.database_id = std::move(*names.database_id);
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

// Runs one request of a signed-in desk through the engine's envelope for desks; an account found
// gone forgets the desk's sign-in.
core::protocol::ReplyResult run_desk_request(HostState& host, SignedInDesk& desk,
                                             const core::protocol::Command& command, std::string_view frame_text) {
  const core::engine::DeskAtWork at_work{desk.caller, desk.device_id, desk.created_at, desk.version};
  core::engine::DeskAnswer answered = core::engine::handle_desk_request(
      *host.engine, at_work, command, frame_text, [&host](std::string_view line) { host.report(line); });
  if (answered.account_gone) desk.guard.forget();
  if (!answered.answer) return std::move(answered.answer.error());
  return std::move(*answered.answer);
}

// Whether a request's answer is kept for the desk to ask for again: a request that may have changed
// what the host holds, whose answer the desk cannot have again by asking again.
bool answer_kept_for(const core::protocol::Command& command) {
  const auto& row = core::engine::command_row(command.kind());
  return row.checkpoint || row.cls == core::engine::ClassKind::Schema;
}

// The reply's text to one request. How another of this desk's requests stands is answered from the
// host's account of them, without the engine (whose lock that very request may hold); every other
// request is counted as running until its answer is written.
std::string answered_request(HostState& host, SignedInDesk& desk, std::uint64_t id,
                             const core::protocol::Command& command, std::string_view frame_text) {
  namespace kinds = core::protocol::kinds;
  const DeskRequests::Desk who{desk.caller.user_id, desk.device_id};
  const bool keeps_account = host.settings.own_version >= core::compat::versions::v1_7_7;
  if (const auto* asked = command.args_if<kinds::request_state>(); asked && keeps_account) {
    return reply_text(core::protocol::Reply{
        id, core::protocol::ReplyResult{core::protocol::Response::make<core::protocol::ResponseKind::request_state>(
                host.requests.state(who, asked->link, asked->request))}});
  }
  if (keeps_account) host.requests.began(who, desk.link, id);
  if (host.settings.before_request) host.settings.before_request(command);
  std::string reply = reply_text(core::protocol::Reply{id, run_desk_request(host, desk, command, frame_text)});
  if (keeps_account)
    host.requests.ended(who, desk.link, id,
                        answer_kept_for(command) ? std::optional<std::string>(reply) : std::nullopt);
  return reply;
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
// A request this host cannot read is one of a newer Velkora when the desk says it is newer; from a
// desk of this version or older (or one that names none it can read) no Velkora sends it, and
// saying the host is older would send its person to update a computer that is up to date.
core::value::CommandError unreadable_request_answer(const HostState& host, const SignedInDesk& desk) {
  const auto said = desk.desk_version ? core::compat::parse_desk_version(*desk.desk_version) : std::nullopt;
  if (said && *said > host.settings.own_version) return core::protocol::unknown_command_error();
  return core::protocol::unreadable_request_error();
}

// How long news may wait for the engine's lock to be free before a quiet desk's connection waits in
// line for it: well within the second a person's page is given to hear a change.
constexpr std::chrono::milliseconds news_waits_at_most{300};

// `last_heard` is the engine's notice number as the desk began to sign in. The number pushed is the
// desk's person's own mark (desk_news_mark.hpp): a desk is pushed only news its person may hear,
// and never a number that counts what is withheld from them. The mark is judged under the engine's
// lock, so it is asked only when the engine's own number moved, the desk has been quiet for a
// slice and the lock is free: a desk sending request after request would otherwise wait in line
// for the lock twice for each, and one reading beside a long import would wait out the import.
// Its page hears the news from its own catching up meanwhile. While other desks keep the lock busy
// it is never free, so news that waited `news_waits_at_most` is asked for in line, unless an
// import holds the engine's turn. What came while it signed in is pushed once, unjudged.
std::optional<NetError> serve_desk(HostState& host, TlsStream& stream, SignedInDesk& desk, std::uint64_t last_heard) {
  std::string buffer;
  std::optional<MonoClock::time_point> stall_since;
  std::uint64_t last_sent = 0;
  std::optional<MonoClock::time_point> news_since;  // when news the desk was not pushed yet was first seen
  bool quiet = true;
  if (const auto signed_in = core::engine::desk_news_mark(*host.engine, desk.caller);
      signed_in && signed_in->engine_number == last_heard) {
    last_sent = signed_in->mark;
  }
  for (;;) {
    if (host.stopped.load()) return std::nullopt;
    if (quiet && host.engine->latest_notice_number() > last_heard) {
      const auto seen = host.now();
      if (!news_since) news_since = seen;
      const auto wait =
          seen - *news_since >= news_waits_at_most ? core::engine::MarkWait::in_line : core::engine::MarkWait::if_free;
      if (const auto now = core::engine::desk_news_mark(*host.engine, desk.caller, wait)) {
        news_since.reset();
        last_heard = now->engine_number;
        if (now->mark > last_sent) {
          if (auto r = send_reply(stream, news_push(now->mark)); !r) return std::move(r.error());
          last_sent = now->mark;
        }
      }
    }
    quiet = false;
    auto got = fill_receive_buffer(stream, buffer);
    if (!got) {
      if (got.error().timed_out()) {
        if (buffer.empty()) {
          stall_since.reset();
          quiet = true;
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
      if (host.settings.read_request_as) **frame = host.settings.read_request_as(**frame);
      const std::string& body = **frame;
      auto request = core::json::from_text<core::protocol::Request>(body);
      if (!request) {
        auto envelope = core::json::from_text<core::protocol::Envelope>(body);
        if (!envelope) return NetError::json(envelope.error().text());
        if (host.stopped.load()) return std::nullopt;
        if (auto r = send_reply(
                stream, core::protocol::Reply{envelope->id,
                                              core::protocol::ReplyResult{unreadable_request_answer(host, desk)}});
            !r) {
          return std::move(r.error());
        }
        continue;
      }
      if (host.stopped.load()) return std::nullopt;
      const std::string reply = answered_request(host, desk, request->id, request->command, body);
      if (auto r = write_frame(stream, reply); !r) return std::move(r.error());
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
  // throttle and the pairing slot bound. A connection pushed out as its greeting came was shut, and
  // its desk, which sees it end unanswered, asks again (net/desk/turned_away.hpp): acting on the
  // greeting would spend a code or log a sign-in that nobody hears of.
  if (!pending.leave()) return;
  const std::uint64_t last_heard = state->engine->latest_notice_number();
  const bool here = address && is_loopback_peer(*address);
  auto outcome = handle_greeting(state, *greeting, **stream, address, here);
  if (!outcome) return end_with(*state, outcome.error());
  if (!*outcome) return;
  if (auto r = set_read_timeout((*stream)->socket(), state->settings.read_slice); !r) {
    return end_with(*state, r.error());
  }
  let_go_of_thread_cache();
  if (auto ended = serve_desk(*state, **stream, **outcome, last_heard)) end_with(*state, *ended);
}

}  // namespace velk::net
