// The desk's side of a sharing connection: dialling, the signed-in link and its numbered requests.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/access/caller.hpp"
#include "core/engine/basics/answer.hpp"
#include "core/expected.hpp"
#include "core/people/password_text.hpp"
#include "core/protocol/command.hpp"
#include "core/protocol/wire.hpp"
#include "net/desk/lost_answer.hpp"
#include "net/desk/stored_pairing.hpp"
#include "net/tls/tls_stream.hpp"
#include "net/wire/handshake.hpp"
#include "net/wire/socket.hpp"

namespace velk::net {

// The largest request a connected window sends: room under the frame limit for the request's
// own number and keys.
inline constexpr std::uint64_t request_limit = 62914560;

struct DeskTimeouts {
  std::chrono::milliseconds connect{5000};
  // Setting up TLS, which needs nothing of the host's database: a peer that takes the connection
  // and stays silent is given up on after this, not after the long wait for a reply.
  std::chrono::milliseconds secure{8000};
  // The host writes its Hello as soon as the secure link is up, so a host silent past this is not
  // one that will answer; the long wait below is for replies that need the host's database.
  std::chrono::milliseconds hello{10000};
  // Each step of pairing and sign-in (the secure link, the Hello, the answer to the greeting) ends
  // by its own deadline, however the host dribbles its bytes (step_deadline.hpp); a host that
  // greets and then stays silent is given up on after this.
  std::chrono::milliseconds answer{10000};
  std::chrono::milliseconds read{120000};
  std::chrono::milliseconds write{30000};
  std::chrono::milliseconds push_wait{250};
  // A request that can be settled on a new link (lost_answer.hpp) and has heard nothing of its
  // answer for this long is: the host answers the desk's requests in far less, and the page has
  // by then told the person that the host is not answering. A cable pulled leaves the old link
  // waiting on its retransmissions long after the network is back. A host that keeps an account
  // of its desks' requests is first asked on the new link how the request stands: one it is still
  // working on (a deep page, a report on a large table) is waited for again, not asked again, and
  // any request's answer it kept is had from it, whatever the request.
  std::chrono::milliseconds redial_after{6000};
  // Each step of one dial made again: the host answered a moment ago, so a step that hangs is one
  // into the same cut, and the next dial goes out sooner.
  std::chrono::milliseconds redial_step{3000};
  // Between dials that failed at once (nothing listening, no route yet).
  std::chrono::milliseconds redial_pause{500};
  // A host with many computers connecting at once turns some away before it answers their greeting
  // (net/desk/turned_away.hpp): pairing and sign-in are tried this many times in all, the waits
  // between doubling from the pause up to the most, each jittered.
  std::uint32_t crowd_tries = 8;
  std::chrono::milliseconds crowd_pause{100};
  std::chrono::milliseconds crowd_pause_most{2000};
};

// What a link needs to sign in again on its own: the host's addresses (the one it answered at
// first), the pairing, and the person's sign-in, kept in memory while the connection stands.
struct Redial {
  std::vector<SocketAddress> addresses;
  StoredPairing pairing;
  std::string login;
  core::people::PasswordText password;
};

// A TLS connection with its receive buffer: a read that times out keeps the start of a frame for
// the next read, so a wait that runs out never cuts a frame.
struct FramedStream {
  std::unique_ptr<TlsStream> stream;
  std::string buffer;
  // The next whole frame; a time-out of the socket comes back as the error and loses nothing.
  velk::Expected<std::string, NetError> next_frame();
};

struct DialedHost {
  FramedStream link;
  Hello hello;
  std::string seen_fingerprint;
};

velk::Expected<DialedHost, NetError> dial_host(const std::vector<SocketAddress>& addresses,
                                               std::optional<std::string> expected_fingerprint,
                                               const DeskTimeouts& timeouts = {});

class HostLink {
 public:
  // `link_number`: the host's number for this link, by which another link asks how its requests
  // stand; none from a host that keeps no account of them.
  HostLink(DialedHost dialed, core::access::Caller caller, std::optional<std::string> host_version,
           DeskTimeouts timeouts, std::optional<std::uint64_t> link_number = std::nullopt)
      : link_(std::move(dialed.link)),
        hello_(std::move(dialed.hello)),
        caller_(std::move(caller)),
        host_version_(std::move(host_version)),
        timeouts_(timeouts),
        link_number_(link_number) {}

  // The host's answer; a lost connection is answered "net.connectionLost" from then on. A command
  // the host's version cannot carry out is refused here with "net.olderHost" and never sent.
  core::engine::Answer send_command(const core::protocol::Command& command);
  // Sends a command's JSON text as it is, unchecked: the test desk's way to play an older desk,
  // whose requests lack the keys this version's writer puts in.
  core::engine::Answer send_command_text(std::string_view command_text);
  // The highest pushed number after a push, none when nothing came within the wait.
  velk::Expected<std::optional<std::uint64_t>, NetError> wait_for_push();

  const Hello& hello() const { return hello_; }
  const core::access::Caller& caller() const { return caller_; }
  const std::optional<std::string>& host_version() const { return host_version_; }
  std::uint64_t highest_news() const { return highest_news_; }
  // How many request numbers have been used on this link.
  std::uint64_t requests_sent() const { return next_request_ - 1; }
  // The host's number for this link, none from a host that keeps no account of its requests.
  const std::optional<std::uint64_t>& link_number() const { return link_number_; }
  bool broken() const { return broken_; }
  std::optional<SocketAddress> peer_address() const;

  // From now on a request that can be settled and goes silent is settled on a link dialled again
  // beside this one (see DeskTimeouts::redial_after), which then takes this one's place.
  void allow_redial(std::shared_ptr<const Redial> redial) { redial_ = std::move(redial); }
  // Raised each time a new link took this one's place; shared so the watcher can follow.
  const std::shared_ptr<std::atomic<std::uint64_t>>& redials() const { return redials_; }
  // Signs in again as this link did, with the shorter steps of a dial made again.
  velk::Expected<HostLink, NetError> dial_again() const;
  // Dropping the link then resets its connection, so what it still held is never delivered.
  void reset_when_dropped();

 private:
  velk::Expected<core::protocol::ReplyResult, NetError> await_reply(std::uint64_t id);
  // Writes the request and waits for its answer, `silence` at most between bytes.
  velk::Expected<core::protocol::ReplyResult, NetError> exchange(std::uint64_t id,
                                                                 const core::protocol::Command& command,
                                                                 std::chrono::milliseconds silence);
  core::engine::Answer answer_of(velk::Expected<core::protocol::ReplyResult, NetError> result);
  // The request `id` has gone silent: dial again until a new link answers (or the old one does),
  // then settle the command on it.
  core::engine::Answer settle_on_new_link(const core::protocol::Command& command, std::uint64_t id, Settling settling,
                                          std::chrono::steady_clock::time_point sent);
  // Whether the host keeps an account of this link's requests that a new link may ask.
  bool host_tells_requests() const;
  // Asks on `fresh` how request `id` of this link stands, until it is known: the answer, when it
  // came on this link meanwhile (the host was slow, not cut off) or the host kept the answer it
  // gave; none when it is to be settled on the new link as before (asked again, looked up by its
  // versions, or said to be not known).
  std::optional<core::engine::Answer> follow_request(HostLink& fresh, std::uint64_t id, Settling settling,
                                                     std::chrono::steady_clock::time_point give_up);
  // The new link takes this one's place; the old connection is reset, so what it still held is
  // never delivered.
  void take_place_of_old(HostLink fresh);
  core::engine::Answer answer_failure(NetError error);
  void absorb_push(const core::protocol::ReplyResult& result);
  core::value::CommandError connection_lost() const;
  // The link was lost after a change was written and before its answer came.
  core::value::CommandError change_not_known() const;

  FramedStream link_;
  Hello hello_;
  core::access::Caller caller_;
  std::optional<std::string> host_version_;
  DeskTimeouts timeouts_;
  std::optional<std::uint64_t> link_number_;
  std::uint64_t next_request_ = 1;
  std::uint64_t highest_news_ = 0;
  bool broken_ = false;
  std::shared_ptr<const Redial> redial_;
  std::shared_ptr<std::atomic<std::uint64_t>> redials_ = std::make_shared<std::atomic<std::uint64_t>>(0);
};

// The second link's thread: raises `pushed_high` with every push until stopped or until its
// connection fails. Dropping it stops and joins the thread.
class ClientWatcher {
 public:
  // With `follow`, the count of the request link's redials: when it rises the watcher signs in
  // again beside its own link too (its link dials as the request link's does).
  ClientWatcher(HostLink link, std::shared_ptr<std::atomic<std::uint64_t>> pushed_high,
                std::shared_ptr<const std::atomic<std::uint64_t>> follow = nullptr);
  ClientWatcher(const ClientWatcher&) = delete;
  ClientWatcher& operator=(const ClientWatcher&) = delete;
  ~ClientWatcher();
  // False once the thread has ended: its connection failed, or it was stopped.
  bool running() const { return !ended_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> stop_;
  std::shared_ptr<std::atomic<bool>> ended_;
  std::thread thread_;
};

// The bytes of the request text that carries `command` as request number `id`, counted without
// writing it.
std::uint64_t request_json_size(std::uint64_t id, const core::protocol::Command& command);

}  // namespace velk::net
