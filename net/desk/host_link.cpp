// Dialling a host, reading its Hello, and carrying requests and pushes over the signed-in link.
#include "net/desk/host_link.hpp"

#include <fmt/format.h>

#include "core/compat/minimum_host_version.hpp"
#include "core/protocol/wire.hpp"
#include "core/value/said_build.hpp"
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

core::engine::Answer HostLink::send_command(const core::protocol::Command& asked) {
  if (broken_) return std::unexpected(connection_lost());
  // Settled before a request number is taken: a command the host is too old for never reaches
  // the wire and uses up no number.
  auto settled = core::compat::command_for_host(asked, core::compat::settle_host_version(host_version_));
  if (!settled) return std::unexpected(std::move(settled.error()));
  const core::protocol::Command& command = *settled;
  const std::uint64_t id = next_request_++;
  auto failed = [&](NetError error) { return answer_failure(std::move(error)); };
  // Measured before anything is written, so a request the host could never take is not built.
  const std::uint64_t size = request_json_size(id, command);
  if (size > frame_limit) return std::unexpected(request_too_large(hello_.server, frame_limit));
  if (auto r = write_record(*link_.stream, core::protocol::Request{id, command}); !r)
    return failed(std::move(r.error()));
  auto result = await_reply(id);
  if (!result) return failed(std::move(result.error()));
  if (auto* error = std::get_if<core::value::CommandError>(&*result)) return std::unexpected(std::move(*error));
  return std::move(std::get<core::protocol::Response>(*result));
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

ClientWatcher::ClientWatcher(HostLink link, std::shared_ptr<std::atomic<std::uint64_t>> pushed_high)
    : stop_(std::make_shared<std::atomic<bool>>(false)), ended_(std::make_shared<std::atomic<bool>>(false)) {
  thread_ = std::thread(
      [link = std::move(link), stop = stop_, ended = ended_, pushed_high = std::move(pushed_high)]() mutable {
        while (!stop->load()) {
          auto got = link.wait_for_push();
          if (!got) break;
          if (!*got) continue;
          std::uint64_t seen = pushed_high->load();
          while (**got > seen && !pushed_high->compare_exchange_weak(seen, **got)) {
          }
        }
        ended->store(true);
      });
}

ClientWatcher::~ClientWatcher() {
  stop_->store(true);
  if (thread_.joinable()) thread_.join();
}

}  // namespace velk::net
