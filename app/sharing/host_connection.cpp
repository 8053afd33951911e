// Pairing with a host, connecting a window to it, and what the connection tells the page.
#include "app/sharing/host_connection.hpp"

#include "net/desk/desk_pairing.hpp"

namespace velk::app {
namespace {

// What the person calls the host in the words of a failure: its name, else where it was dialled.
std::string peer_name(const NearbyHost& host) {
  if (!host.server.empty()) return host.server;
  if (!host.addresses.empty()) return host.addresses.front();
  return host.address.value_or("the computer sharing the database");
}

std::unexpected<SharingError> net_failure(net::NetError error, const NearbyHost& host) {
  return std::unexpected(SharingError{sharing_error::Net{std::move(error), peer_name(host)}});
}

}  // namespace

std::optional<ConnectedHost> HostConnection::live_status() {
  if (!watcher.running()) return std::nullopt;
  {
    std::lock_guard hold(link_lock);
    if (link.broken()) return std::nullopt;
  }
  std::lock_guard hold(status_lock);
  return status;
}

std::string HostConnection::server() {
  std::lock_guard hold(status_lock);
  return status.server;
}

velk::Expected<std::vector<net::SocketAddress>, SharingError> dial_candidates(const NearbyHost& host) {
  std::vector<net::SocketAddress> out;
  for (const auto& text : host.addresses) {
    if (auto a = net::parse_socket_address(text)) out.push_back(*a);
  }
  if (out.empty() && host.address) {
    if (auto a = net::parse_socket_address(*host.address)) out.push_back(*a);
  }
  if (out.empty()) return std::unexpected(SharingError{sharing_error::NoReachableAddress{}});
  return out;
}

velk::Expected<PairedHost, SharingError> pair_and_remember(RememberedPairings& pairings, const NearbyHost& host,
                                                           std::string_view code, const net::DeskTimeouts& timeouts) {
  auto addresses = dial_candidates(host);
  if (!addresses) return std::unexpected(addresses.error());
  // No lock is held while the network is used: the earlier pairing is a copy.
  const auto earlier = pairings.find(host.fingerprint);
  auto paired = net::pair_with_code(*addresses, code, net::computer_name(), earlier, timeouts);
  if (!paired) return net_failure(std::move(paired.error()), host);
  PairedHost answer{paired->database, paired->server, paired->fingerprint, true};
  paired->last_connected = now_text();
  answer.remembered = pairings.remember(std::move(*paired));
  return answer;
}

velk::Expected<std::unique_ptr<HostConnection>, SharingError> open_host_connection(
    RememberedPairings& pairings, const NearbyHost& host, const std::string& login,
    const core::people::PasswordText& password, const net::DeskTimeouts& timeouts) {
  const auto pairing = pairings.find(host.fingerprint);
  if (!pairing) return std::unexpected(SharingError{sharing_error::NotPaired{}});
  auto addresses = dial_candidates(host);
  if (!addresses) return std::unexpected(addresses.error());
  auto request = net::sign_in(*addresses, *pairing, login, password, timeouts);
  if (!request) return net_failure(std::move(request.error()), host);
  auto watch = net::sign_in(*addresses, *pairing, login, password, timeouts);
  if (!watch) return net_failure(std::move(watch.error()), host);  // the first link is dropped with it

  const auto peer = request->peer_address();
  const std::string address = peer ? peer->text() : std::string();
  // A link that goes silent signs in again by itself, first where the host answered now.
  auto redial = std::make_shared<net::Redial>(net::Redial{{}, *pairing, login, password});
  if (peer) redial->addresses.push_back(*peer);
  for (const auto& a : *addresses) {
    if (!peer || a.text() != peer->text()) redial->addresses.push_back(a);
  }
  request->allow_redial(redial);
  watch->allow_redial(std::move(redial));
  const net::Hello hello = request->hello();
  pairings.note_connected(pairing->fingerprint, address.empty() ? std::nullopt : std::optional(address),
                          hello.database_id, now_text());
  ConnectedHost status{hello.database, hello.server, request->caller().name, address, hello.database_id, std::nullopt};
  return std::make_unique<HostConnection>(pairing->fingerprint, std::move(status), std::move(*request),
                                          std::move(*watch));
}

}  // namespace velk::app
