// Dialling a host, reading its Hello, and carrying requests and pushes over the signed-in link.
#include "net/desk/host_link.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <thread>

#include "core/compat/command_since.hpp"
#include "core/compat/minimum_host_version.hpp"
#include "core/protocol/catalogue/sharing_rows.hpp"
#include "core/protocol/wire.hpp"
#include "core/value/said/said_build.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/desk/step_deadline.hpp"
#include "net/wire/frame.hpp"
#include "net/wire/link_words.hpp"

namespace velk::net {

velk::Expected<std::string, NetError> FramedStream::next_frame() {
  for (;;) {
    auto frame = take_frame(buffer);
    if (!frame) return std::unexpected(std::move(frame.error()));
    if (*frame) return std::move(**frame);
    auto got = fill_receive_buffer(*stream, buffer);
    if (!got) return std::unexpected(std::move(got.error()));
    if (*got == 0) return std::unexpected(NetError::io("unexpected end of file", net_error::IoKind::closed));
  }
}

velk::Expected<DialedHost, NetError> dial_host(const std::vector<SocketAddress>& addresses,
                                               std::optional<std::string> expected_fingerprint,
                                               const DeskTimeouts& timeouts) {
  ignore_broken_pipes();
  auto tls = client_tls_config(std::move(expected_fingerprint));
  if (!tls) return std::unexpected(std::move(tls.error()));
  std::vector<SocketAddress> dialable;
  bool set_aside = false;
  for (const auto& a : addresses) {
    if (a.link_local_without_scope()) {
      set_aside = true;
    } else {
      dialable.push_back(a);
    }
  }
  if (dialable.empty()) {
    if (set_aside) {
      return std::unexpected(NetError::refused(
          "that computer only offered a link-local IPv6 address, which cannot be dialled from here. Check that both "
          "computers are on the same network, and that the host's network has IPv4 enabled.",
          core::value::said("net.linkLocalOnly")));
    }
    return std::unexpected(
        NetError::refused("that address does not name anything to connect to", core::value::said("net.noAddress")));
  }
  std::optional<Socket> socket;
  for (std::size_t i = 0; i < dialable.size(); ++i) {
    auto connected = connect_within(dialable[i], timeouts.connect);
    if (connected) {
      socket = std::move(*connected);
      break;
    }
    if (i + 1 == dialable.size()) {
      if (connected.error().timed_out()) {
        const std::string address = dialable[i].text();
        const std::string seconds = std::to_string(timeouts.connect.count() / 1000);
        return std::unexpected(NetError::refused(
            fmt::format(
                "{} did not answer within {}s. The computer may be switched off, or a firewall may be blocking it.",
                address, seconds),
            core::value::said("net.connectTimedOut", {{"address", address}, {"seconds", seconds}})));
      }
      return std::unexpected(std::move(connected.error()));
    }
  }
  if (auto r = set_no_delay(*socket); !r) return std::unexpected(std::move(r.error()));
  if (auto r = set_timeouts(*socket, timeouts.secure, timeouts.write); !r) return std::unexpected(std::move(r.error()));
  const auto peer = peer_of(*socket);
  const std::string peer_text = peer ? peer->text() : std::string("the host");
  auto pin = (*tls)->pin;
  std::optional<StepDeadline> securing(std::in_place, socket->fd(), timeouts.secure);
  auto stream = TlsStream::connect(std::move(*socket), *tls);
  const bool secured_late = securing->passed();
  securing.reset();
  if (!stream || secured_late) {
    if (secured_late || stream.error().timed_out()) {
      const std::string seconds = std::to_string((timeouts.secure.count() + 999) / 1000);
      return std::unexpected(NetError::refused(
          fmt::format("{} took the connection but did not set up a secure one within {}s. It may not be a Velkora "
                      "host, or it may be too busy to answer; try again in a moment.",
                      peer_text, seconds),
          core::value::said("net.notSecureInTime", {{"host", peer_text}, {"seconds", seconds}})));
    }
    return std::unexpected(std::move(stream.error()));
  }
  if (auto r = set_read_timeout((*stream)->socket(), timeouts.hello); !r) return std::unexpected(std::move(r.error()));
  FramedStream link{std::move(*stream), {}};
  std::optional<StepDeadline> greeting(std::in_place, link.stream->socket().fd(), timeouts.hello);
  auto body = link.next_frame();
  const bool greeted_late = greeting->passed();
  greeting.reset();
  if (!body || greeted_late) {
    if (greeted_late || body.error().timed_out()) {
      const std::string seconds = std::to_string((timeouts.hello.count() + 999) / 1000);
      return std::unexpected(NetError::refused(
          fmt::format("{} set up a secure connection but sent no greeting within {}s. It may not be a Velkora "
                      "host, or it may be too busy to answer; try again in a moment.",
                      peer_text, seconds),
          core::value::said("net.noGreetingInTime", {{"host", peer_text}, {"seconds", seconds}})));
    }
    return std::unexpected(std::move(body.error()));
  }
  if (auto r = set_read_timeout(link.stream->socket(), timeouts.read); !r) return std::unexpected(std::move(r.error()));
  auto hello = record_from_body<Hello>(*body);
  if (!hello) return std::unexpected(std::move(hello.error()));
  if (hello->protocol != wire_protocol) {
    return std::unexpected(NetError{net_error::ProtocolMismatch{hello->protocol, wire_protocol}});
  }
  auto seen = pin->seen();
  if (!seen) return std::unexpected(NetError::protocol("the server presented no certificate"));
  return DialedHost{std::move(link), std::move(*hello), std::move(*seen)};
}

std::optional<SocketAddress> HostLink::peer_address() const { return peer_of(link_.stream->socket()); }

core::value::CommandError HostLink::connection_lost() const {
  return core::value::CommandError{core::value::command_error::Invalid{
      fmt::format("The connection to {} was lost — the host may have stopped sharing or closed the database. "
                  "Disconnect to go back to your own database, or connect again from the Sharing screen.",
                  hello_.server),
      core::value::said("net.connectionLost", {{"host", hello_.server}}), std::nullopt}};
}

core::value::CommandError HostLink::change_not_known() const {
  return core::value::CommandError{core::value::command_error::Invalid{
      fmt::format("The connection to {} was lost before the answer came, so whether this change was made cannot be "
                  "told from here. Connect again from the Sharing screen and look at the records and their history "
                  "before making it again.",
                  hello_.server),
      core::value::said("net.changeNotKnown", {{"host", hello_.server}}), std::nullopt}};
}

void HostLink::absorb_push(const core::protocol::ReplyResult& result) {
  const auto* response = std::get_if<core::protocol::Response>(&result);
  if (response == nullptr) return;
  if (const auto* news = response->data_if<core::protocol::ResponseKind::news>()) {
    highest_news_ = std::max(highest_news_, news->high);
  }
}

velk::Expected<core::protocol::ReplyResult, NetError> HostLink::await_reply(std::uint64_t id) {
  for (;;) {
    auto body = link_.next_frame();
    if (!body) return std::unexpected(std::move(body.error()));
    auto reply = record_from_body<core::protocol::Reply>(*body);
    if (!reply) return std::unexpected(std::move(reply.error()));
    if (reply->id == 0) {
      absorb_push(reply->result);
      continue;
    }
    if (reply->id != id) {
      return std::unexpected(NetError::protocol(fmt::format("reply {} does not match request {}", reply->id, id)));
    }
    return std::move(reply->result);
  }
}

std::uint64_t request_json_size(std::uint64_t id, const core::protocol::Command& command) {
  // {"id":N,"command":C}
  std::uint64_t count = std::string_view(R"({"id":,"command":})").size() + fmt::formatted_size("{}", id);
  core::protocol::command_json_size(command, count);
  return count;
}

core::engine::Answer HostLink::answer_failure(NetError error) {
  if (error.as<net_error::Io>() != nullptr || error.as<net_error::Tls>() != nullptr) {
    broken_ = true;
    return std::unexpected(connection_lost());
  }
  // The request was written, so the host may have carried it out: the person is told it cannot
  // be known, not that it failed.
  return std::unexpected(garbled_reply(hello_.server));
}

core::engine::Answer HostLink::answer_of(velk::Expected<core::protocol::ReplyResult, NetError> result) {
  if (!result) return answer_failure(std::move(result.error()));
  if (auto* error = std::get_if<core::value::CommandError>(&*result)) return std::unexpected(std::move(*error));
  return std::move(std::get<core::protocol::Response>(*result));
}

velk::Expected<core::protocol::ReplyResult, NetError> HostLink::exchange(std::uint64_t id,
                                                                         const core::protocol::Command& command,
                                                                         std::chrono::milliseconds silence) {
  if (auto r = write_record(*link_.stream, core::protocol::Request{id, command}); !r)
    return std::unexpected(std::move(r.error()));
  if (silence == timeouts_.read) return await_reply(id);
  if (auto r = set_read_timeout(link_.stream->socket(), silence); !r) return std::unexpected(std::move(r.error()));
  auto result = await_reply(id);
  // A link that went silent is left at the short wait: what is read from it next is its late
  // answer, which settle_on_new_link asks for in short waits too.
  if (!result && result.error().timed_out()) return result;
  if (auto r = set_read_timeout(link_.stream->socket(), timeouts_.read); !r)
    return std::unexpected(std::move(r.error()));
  return result;
}

core::engine::Answer HostLink::send_command(const core::protocol::Command& asked) {
  if (broken_) return std::unexpected(connection_lost());
  // Settled before a request number is taken: a command the host is too old for never reaches
  // the wire and uses up no number.
  auto settled = core::compat::command_for_host(asked, core::compat::settle_host_version(host_version_));
  if (!settled) return std::unexpected(std::move(settled.error()));
  const core::protocol::Command& command = *settled;
  const std::uint64_t id = next_request_++;
  // Measured before anything is written, so a request the host could never take is not built.
  const std::uint64_t size = request_json_size(id, command);
  if (size > frame_limit) return std::unexpected(request_too_large(hello_.server, frame_limit));
  const Settling settling = redial_ ? settling_for(command) : Settling::wait;
  // A request that waits on its link is still followed on a new one when the host can tell how it
  // stands there: its answer, lost in a cut, is had from the host's account of it.
  const bool followed = settling != Settling::wait || (redial_ && host_tells_requests());
  const auto sent = std::chrono::steady_clock::now();
  auto result = exchange(id, command, followed ? timeouts_.redial_after : timeouts_.read);
  auto answer = !result && result.error().timed_out() && followed ? settle_on_new_link(command, id, settling, sent)
                                                                  : answer_of(std::move(result));
  // Written, then lost with the link: the host may have carried it out to its end, so nothing is
  // said of what it stored.
  if (!answer && broken_ && changes_what_host_holds(command)) return std::unexpected(change_not_known());
  return answer;
}

namespace {

// A dial that failed on the way (nothing answered in time, no route, reset) may work once the
// network is back; one the host answered and refused (the sign-in, the pairing, the version, a
// certificate not the paired one) will not.
bool worth_dialling_again(const NetError& error) {
  if (error.as<net_error::Io>() != nullptr) return true;
  const auto* refused = error.as<net_error::Refused>();
  if (refused == nullptr || !refused->said) return false;
  static constexpr std::array<std::string_view, 4> waits{"net.connectTimedOut", "net.notSecureInTime",
                                                         "net.noGreetingInTime", "net.noAnswerInTime"};
  return std::ranges::find(waits, refused->said->key) != waits.end();
}

}  // namespace

velk::Expected<HostLink, NetError> HostLink::dial_again() const {
  if (!redial_) return std::unexpected(NetError::protocol("this link keeps no sign-in to dial again with"));
  DeskTimeouts steps = timeouts_;
  steps.connect = std::min(steps.connect, steps.redial_step);
  steps.secure = std::min(steps.secure, steps.redial_step);
  steps.hello = std::min(steps.hello, steps.redial_step);
  steps.answer = std::min(steps.answer, steps.redial_step);
  // The loop that dials again waits between its own dials.
  steps.crowd_tries = 1;
  auto fresh = sign_in(redial_->addresses, redial_->pairing, redial_->login, redial_->password, steps);
  if (!fresh) return std::unexpected(std::move(fresh.error()));
  fresh->timeouts_ = timeouts_;
  fresh->redial_ = redial_;
  return fresh;
}

void HostLink::reset_when_dropped() {
  velk::ignore(set_abortive_close(link_.stream->socket()),
               "a socket that cannot be reset closes as it would have; the versions still guard a save");
}

void HostLink::take_place_of_old(HostLink fresh) {
  reset_when_dropped();
  link_ = std::move(fresh.link_);
  hello_ = std::move(fresh.hello_);
  host_version_ = std::move(fresh.host_version_);
  highest_news_ = std::max(highest_news_, fresh.highest_news_);
  link_number_ = fresh.link_number_;
  redials_->fetch_add(1);
}

bool HostLink::host_tells_requests() const {
  return link_number_ && core::compat::settle_host_version(host_version_) >=
                             core::compat::command_since(core::protocol::kinds::request_state);
}

std::optional<core::engine::Answer> HostLink::follow_request(HostLink& fresh, std::uint64_t id, Settling settling,
                                                             std::chrono::steady_clock::time_point give_up) {
  if (!host_tells_requests() || !fresh.host_tells_requests()) return std::nullopt;
  const auto asked = core::protocol::Command::make<core::protocol::kinds::request_state>({*link_number_, id});
  bool old_open = true;
  for (;;) {
    auto told = fresh.answer_of(fresh.exchange(fresh.next_request_++, asked, timeouts_.redial_after));
    const auto* state = told ? told->data_if<core::protocol::ResponseKind::request_state>() : nullptr;
    // A new link that does not answer this is no better than the old one: settled as before.
    if (state == nullptr) return std::nullopt;
    if (state->progress == core::protocol::RequestProgress::ended) {
      if (auto kept = kept_answer(*state, id)) {
        take_place_of_old(std::move(fresh));
        return answer_of(std::move(*kept));
      }
      // Answered, and the answer not kept: a reading is asked again, a change cannot be told.
      if (settling != Settling::wait) return std::nullopt;
      take_place_of_old(std::move(fresh));
      return std::unexpected(change_not_known());
    }
    // Running, or not heard of yet: a request that may not be sent twice goes on waiting, and so
    // does one the host is still working on, whose answer comes on its own link.
    if (state->progress == core::protocol::RequestProgress::unknown && settling != Settling::wait) return std::nullopt;
    const auto now = std::chrono::steady_clock::now();
    // The same bound as a request that waits on its link: past it the connection is lost.
    if (now >= give_up) {
      broken_ = true;
      return std::unexpected(connection_lost());
    }
    const auto wait = std::min<std::chrono::milliseconds>(
        timeouts_.redial_after,
        std::max(std::chrono::duration_cast<std::chrono::milliseconds>(give_up - now), std::chrono::milliseconds(1)));
    if (old_open && !set_read_timeout(link_.stream->socket(), wait)) old_open = false;
    if (old_open) {
      auto late = await_reply(id);
      if (late) {
        velk::ignore(set_read_timeout(link_.stream->socket(), timeouts_.read),
                     "the next request sets its own wait where it needs one");
        return answer_of(std::move(late));
      }
      // The old link ended: what the request came to is asked on the new one.
      if (!late.error().timed_out()) old_open = false;
    } else {
      std::this_thread::sleep_for(wait);
    }
  }
}

core::engine::Answer HostLink::settle_on_new_link(const core::protocol::Command& command, std::uint64_t id,
                                                  Settling settling, std::chrono::steady_clock::time_point sent) {
  // The same bound as a request that waits on its link: past it the connection is lost.
  const auto give_up = sent + timeouts_.read;
  bool old_still_open = true;
  std::optional<HostLink> fresh;
  for (;;) {
    const auto began = std::chrono::steady_clock::now();
    auto dialed = dial_again();
    if (dialed) {
      fresh = std::move(*dialed);
      break;
    }
    if (!worth_dialling_again(dialed.error())) {
      broken_ = true;
      return std::unexpected(connection_lost());
    }
    // A host slow rather than cut off answers on the old link meanwhile. A request that may not be
    // sent twice listens there longer between dials, since it is never asked again.
    if (old_still_open) {
      const auto listen = settling == Settling::wait ? timeouts_.redial_after : std::chrono::milliseconds(50);
      if (auto r = set_read_timeout(link_.stream->socket(), listen); !r) old_still_open = false;
    }
    if (old_still_open) {
      auto late = await_reply(id);
      if (late || !late.error().timed_out()) {
        if (late) {
          velk::ignore(set_read_timeout(link_.stream->socket(), timeouts_.read),
                       "the next request sets its own wait where it needs one");
          return answer_of(std::move(late));
        }
        old_still_open = false;
      }
    }
    if (std::chrono::steady_clock::now() >= give_up) {
      broken_ = true;
      return std::unexpected(connection_lost());
    }
    if (std::chrono::steady_clock::now() - began < timeouts_.redial_pause)
      std::this_thread::sleep_for(timeouts_.redial_pause);
  }
  if (auto followed = follow_request(*fresh, id, settling, give_up)) return std::move(*followed);
  if (settling == Settling::wait) {
    // Not to be sent twice, and the new link cannot tell how it stands: it waits on its own link
    // to the end, as it did before.
    const auto left =
        std::max(std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now()),
                 std::chrono::milliseconds(1));
    if (auto r = set_read_timeout(link_.stream->socket(), left); !r) return answer_failure(std::move(r.error()));
    return answer_of(await_reply(id));
  }
  take_place_of_old(std::move(*fresh));
  if (settling == Settling::find_by_versions) {
    auto read = answer_of(exchange(next_request_++, versions_reading(command), timeouts_.read));
    const auto* records = read ? read->data_if<core::protocol::ResponseKind::records>() : nullptr;
    // Without the records nothing tells whether the save was made, so it is not made again.
    if (records == nullptr) return read ? std::unexpected(connection_lost()) : std::move(read);
    SaveFound found = find_save(command, *records, caller_.name);
    // Changed again since the cut, perhaps by the host's own person: the history tells whether the
    // change after the save's version was the save, before sending it again is called a conflict.
    if (found == SaveFound::moved_since) {
      std::map<std::int64_t, core::data::History> histories;
      for (const std::int64_t id : moved_on_past(command, *records)) {
        auto history = answer_of(exchange(next_request_++, history_reading(command, id), timeouts_.read));
        if (broken_) return history;
        const auto* entries = history ? history->data_if<core::protocol::ResponseKind::history>() : nullptr;
        if (entries != nullptr) histories.emplace(id, *entries);
      }
      if (!histories.empty()) found = find_save(command, *records, caller_.name, histories);
      // Not stored, and what changed since is in other fields: the save goes onto the newer
      // version, as the page settles it on an ordinary day, rather than coming back a conflict.
      if (found == SaveFound::moved_since) {
        if (auto rebased = rebased_save(command, *records, histories))
          return answer_of(exchange(next_request_++, *rebased, timeouts_.read));
      }
    }
    if (found == SaveFound::stored)
      return core::protocol::Response::make<core::protocol::ResponseKind::committed>(stored_outcome(command));
  }
  return answer_of(exchange(next_request_++, command, timeouts_.read));
}

core::engine::Answer HostLink::send_command_text(std::string_view command_text) {
  if (broken_) return std::unexpected(connection_lost());
  const std::uint64_t id = next_request_++;
  const std::string body = fmt::format(R"({{"id":{},"command":{}}})", id, command_text);
  if (body.size() > frame_limit) return std::unexpected(request_too_large(hello_.server, frame_limit));
  if (auto r = write_frame(*link_.stream, body); !r) return answer_failure(std::move(r.error()));
  auto result = await_reply(id);
  if (!result) return answer_failure(std::move(result.error()));
  if (auto* error = std::get_if<core::value::CommandError>(&*result)) return std::unexpected(std::move(*error));
  return std::move(std::get<core::protocol::Response>(*result));
}

velk::Expected<std::optional<std::uint64_t>, NetError> HostLink::wait_for_push() {
  if (auto r = set_read_timeout(link_.stream->socket(), timeouts_.push_wait); !r) return std::unexpected(r.error());
  auto body = link_.next_frame();
  auto reset = set_read_timeout(link_.stream->socket(), timeouts_.read);
  if (!body) {
    if (body.error().timed_out()) {
      if (!reset) return std::unexpected(std::move(reset.error()));
      return std::optional<std::uint64_t>{};
    }
    return std::unexpected(std::move(body.error()));
  }
  if (!reset) return std::unexpected(std::move(reset.error()));
  auto reply = record_from_body<core::protocol::Reply>(*body);
  if (!reply) return std::unexpected(std::move(reply.error()));
  if (reply->id != 0) {
    return std::unexpected(NetError::protocol(fmt::format("an answer nobody asked for: reply {}", reply->id)));
  }
  absorb_push(reply->result);
  return std::optional<std::uint64_t>{highest_news_};
}

namespace {

void raise_to(std::atomic<std::uint64_t>& high, std::uint64_t seen_now) {
  std::uint64_t seen = high.load();
  while (seen_now > seen && !high.compare_exchange_weak(seen, seen_now)) {
  }
}

}  // namespace

ClientWatcher::ClientWatcher(HostLink link, std::shared_ptr<std::atomic<std::uint64_t>> pushed_high,
                             std::shared_ptr<const std::atomic<std::uint64_t>> follow)
    : stop_(std::make_shared<std::atomic<bool>>(false)), ended_(std::make_shared<std::atomic<bool>>(false)) {
  thread_ = std::thread([link = std::move(link), stop = stop_, ended = ended_, pushed_high = std::move(pushed_high),
                         follow = std::move(follow)]() mutable {
    std::uint64_t followed = follow ? follow->load() : 0;
    std::optional<std::chrono::steady_clock::time_point> tried;
    while (!stop->load()) {
      // The request link was dialled again: the cut that silenced it silenced this one too.
      if (follow && follow->load() != followed &&
          (!tried || std::chrono::steady_clock::now() - *tried >= std::chrono::seconds(1))) {
        tried = std::chrono::steady_clock::now();
        if (auto fresh = link.dial_again()) {
          link.reset_when_dropped();
          link = std::move(*fresh);
          followed = follow->load();
          tried.reset();
          // The new link is pushed only what comes after its sign-in: what came during the cut
          // is asked for once.
          auto caught =
              link.send_command(core::protocol::Command::make<core::protocol::kinds::catch_up>({pushed_high->load()}));
          if (const auto* news = caught ? caught->data_if<core::protocol::ResponseKind::news>() : nullptr)
            raise_to(*pushed_high, news->high);
        }
      }
      auto got = link.wait_for_push();
      if (!got) break;
      if (!*got) continue;
      raise_to(*pushed_high, **got);
    }
    ended->store(true);
  });
}

ClientWatcher::~ClientWatcher() {
  stop_->store(true);
  if (thread_.joinable()) thread_.join();
}

}  // namespace velk::net
