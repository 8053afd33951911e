// The desk's greetings and what it requires of each Welcome.
#include "net/desk/desk_pairing.hpp"

#include <unistd.h>

#include <fmt/format.h>

#include "core/value/said/said_build.hpp"
#include "net/desk/step_deadline.hpp"
#include "net/desk/turned_away.hpp"
#include "net/pairing/proofs.hpp"
#include "net/wire/frame.hpp"

namespace velk::net {
namespace {

// Nothing was sent yet: the fault is this computer's, not the host's.
NetError no_random_code() {
  return NetError::refused(
      "This computer could not make a random number, so this was not done. Try again; if "
      "it keeps happening, restart the computer.",
      core::value::said("net.noRandomCode"));
}

velk::Expected<Welcome, NetError> greet_host(DialedHost& dialed, const Greeting& greeting,
                                             const DeskTimeouts& timeouts) {
  const auto peer = peer_of(dialed.link.stream->socket());
  velk::Expected<std::string, NetError> body = std::unexpected(NetError::protocol("no answer"));
  bool late = false;
  {
    StepDeadline answering(dialed.link.stream->socket().fd(), timeouts.answer);
    if (auto r = write_record(*dialed.link.stream, greeting); !r) {
      body = std::unexpected(std::move(r.error()));
    } else {
      body = dialed.link.next_frame();
    }
    late = answering.passed();
  }
  if (late || (!body && body.error().timed_out())) {
    const std::string host = peer ? peer->text() : std::string("the host");
    const std::string seconds = std::to_string((timeouts.answer.count() + 999) / 1000);
    return std::unexpected(NetError::refused(
        fmt::format("{} greeted this computer but gave no answer within {}s. It may be too busy, or it may have "
                    "stopped sharing; try again in a moment.",
                    host, seconds),
        core::value::said("net.noAnswerInTime", {{"host", host}, {"seconds", seconds}})));
  }
  if (!body) return std::unexpected(std::move(body.error()));
  return record_from_body<Welcome>(*body);
}

std::optional<std::string> replaces_for(const std::optional<StoredPairing>& earlier, const std::string& seen) {
  if (earlier && earlier->fingerprint == seen) return earlier->device_token;
  return std::nullopt;
}

StoredPairing pairing_from(const DialedHost& dialed, std::string token) {
  StoredPairing out{
      dialed.seen_fingerprint,  std::move(token), dialed.hello.database, dialed.hello.server, std::nullopt,
      dialed.hello.database_id, std::nullopt};
  if (auto peer = peer_of(dialed.link.stream->socket())) out.address = peer->text();
  return out;
}

// The host's proof checked against the one this desk expects; `paired` otherwise refused.
velk::Expected<StoredPairing, NetError> take_pairing(DialedHost& dialed, Welcome welcome, const std::string& expected,
                                                     std::string_view not_proved, std::string_view not_proved_key) {
  if (auto* paired = std::get_if<welcome::Paired>(&welcome)) {
    if (!proofs_equal(paired->proof, expected))
      return std::unexpected(NetError::refused(std::string(not_proved), core::value::said(not_proved_key)));
    return pairing_from(dialed, std::move(paired->device_token));
  }
  if (auto* refused = std::get_if<welcome::Refused>(&welcome)) {
    return std::unexpected(NetError::refused(std::move(refused->reason), std::move(refused->said)));
  }
  return std::unexpected(NetError::protocol("unexpected answer to pairing"));
}

}  // namespace

std::string computer_name() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "This computer";
  return name;
}

velk::Expected<StoredPairing, NetError> pair_with_code(const std::vector<SocketAddress>& addresses,
                                                       std::string_view code, std::string device_name,
                                                       const std::optional<StoredPairing>& earlier,
                                                       const DeskTimeouts& timeouts) {
  return while_turned_away<StoredPairing>(timeouts, [&]() -> velk::Expected<StoredPairing, NetError> {
    auto dialed = dial_host(addresses, std::nullopt, timeouts);
    if (!dialed) return std::unexpected(std::move(dialed.error()));
    auto nonce = pairing_nonce();
    if (!nonce) return std::unexpected(no_random_code());
    const std::string& seen = dialed->seen_fingerprint;
    greeting::Pair pair{device_name, *nonce, pairing_proof(ProofLabel::desk_pairing, code, seen, *nonce),
                        replaces_for(earlier, seen)};
    auto welcome = greet_host(*dialed, Greeting{std::move(pair)}, timeouts);
    if (!welcome) return std::unexpected(std::move(welcome.error()));
    return take_pairing(*dialed, std::move(*welcome), pairing_proof(ProofLabel::host_pairing, code, seen, *nonce),
                        "the computer that answered could not prove it is the one showing the code — do not "
                        "continue on this network",
                        "net.codeNotProved");
  });
}

velk::Expected<StoredPairing, NetError> pair_with_sharing_window(std::uint16_t port, std::string_view secret,
                                                                 const std::string& fingerprint,
                                                                 std::string device_name,
                                                                 const std::optional<StoredPairing>& earlier,
                                                                 const DeskTimeouts& timeouts) {
  const std::vector<SocketAddress> addresses{*parse_socket_address("127.0.0.1:" + std::to_string(port))};
  return while_turned_away<StoredPairing>(timeouts, [&]() -> velk::Expected<StoredPairing, NetError> {
    auto dialed = dial_host(addresses, fingerprint, timeouts);
    if (!dialed) return std::unexpected(std::move(dialed.error()));
    if (!dialed->hello.pairs_here) {
      return std::unexpected(NetError::refused(
          "the window sharing this database pairs only with the code on its screen — it runs an older Velkora, "
          "or has stopped sharing",
          core::value::said("here.olderHost")));
    }
    auto nonce = pairing_nonce();
    if (!nonce) return std::unexpected(no_random_code());
    const std::string& seen = dialed->seen_fingerprint;
    greeting::PairHere pair{device_name, *nonce, here_proof(ProofLabel::desk_here, secret, seen, *nonce),
                            replaces_for(earlier, seen)};
    auto welcome = greet_host(*dialed, Greeting{std::move(pair)}, timeouts);
    if (!welcome) return std::unexpected(std::move(welcome.error()));
    return take_pairing(*dialed, std::move(*welcome), here_proof(ProofLabel::host_here, secret, seen, *nonce),
                        "the program that answered could not prove it is the one sharing this database",
                        "net.hereNotProved");
  });
}

velk::Expected<HostLink, NetError> sign_in(const std::vector<SocketAddress>& addresses, const StoredPairing& pairing,
                                           const std::string& login, const core::people::PasswordText& password,
                                           const DeskTimeouts& timeouts, std::string_view desk_version) {
  return while_turned_away<HostLink>(timeouts, [&]() -> velk::Expected<HostLink, NetError> {
    auto dialed = dial_host(addresses, pairing.fingerprint, timeouts);
    if (!dialed) return std::unexpected(std::move(dialed.error()));
    greeting::Authenticate hi{pairing.device_token, login, password, std::string(desk_version)};
    auto welcome = greet_host(*dialed, Greeting{std::move(hi)}, timeouts);
    if (!welcome) return std::unexpected(std::move(welcome.error()));
    if (auto* ok = std::get_if<welcome::Authenticated>(&*welcome)) {
      core::access::Caller caller{ok->display_name, ok->user_id, ok->is_admin, false};
      return HostLink(std::move(*dialed), std::move(caller), std::move(ok->host_version), timeouts, ok->link);
    }
    if (auto* refused = std::get_if<welcome::Refused>(&*welcome)) {
      return std::unexpected(NetError::refused(std::move(refused->reason), std::move(refused->said)));
    }
    return std::unexpected(NetError::protocol("unexpected answer to sign-in"));
  });
}

}  // namespace velk::net
