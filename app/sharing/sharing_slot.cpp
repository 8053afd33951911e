// Starting the host for a window's database, its status, its pairing code and its desks.
#include "app/sharing/sharing_slot.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "net/desk/desk_pairing.hpp"
#include "net/tls/identity.hpp"

namespace velk::app {

std::string sharing_error_text(const SharingError& error) {
  struct Show {
    std::string operator()(const sharing_error::NoDatabase&) const { return "no database is open"; }
    std::string operator()(const sharing_error::NotShared&) const { return "the database is not being shared"; }
    std::string operator()(const sharing_error::WorkingElsewhere& e) const {
      return "this window is working in a database " + e.server +
             " is sharing — sharing it on again is that machine's job";
    }
    std::string operator()(const sharing_error::Net& e) const { return e.error.text(); }
  };
  return std::visit(Show{}, error);
}

std::optional<std::string> reachable_address(std::uint16_t port) {
  // Connecting a UDP socket sends nothing; it only picks the interface a packet would leave by.
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  net::Socket probe(fd);
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(9);
  inet_pton(AF_INET, "192.0.2.1", &out.sin_addr);
  if (::connect(probe.fd(), reinterpret_cast<sockaddr*>(&out), sizeof out) != 0) return std::nullopt;
  auto local = net::local_of(probe);
  if (!local) return std::nullopt;
  const std::string ip = local->ip_text();
  if (ip.empty() || ip == "0.0.0.0") return std::nullopt;
  return ip + ":" + std::to_string(port);
}

SharingStatus SharingSlot::status_locked() {
  SharingStatus s;
  if (!share_) return s;
  auto& state = *share_->host.state();
  s.on = true;
  s.address = share_->address;
  s.fingerprint = state.identity.fingerprint;
  if (share_->pairing_code) {
    if (auto left = net::pairing_time_left(state)) {
      s.pairing = PairingCode{*share_->pairing_code, static_cast<std::uint64_t>(left->count())};
    }
  }
  return s;
}

std::expected<SharingStatus, SharingError> SharingSlot::start(std::shared_ptr<core::Engine> engine,
                                                              const std::filesystem::path& database,
                                                              net::HostSettings settings) {
  std::lock_guard hold(lock_);
  if (share_) return status_locked();
  auto net_error = [](net::NetError e) { return std::unexpected(SharingError{sharing_error::Net{std::move(e)}}); };
  auto identity = net::load_or_create_identity(database);
  if (!identity) return net_error(std::move(identity.error()));
  auto tls = net::server_tls_config(*identity);
  if (!tls) return net_error(std::move(tls.error()));
  auto listener = net::listen_on(*net::parse_socket_address("0.0.0.0:0"));
  if (!listener) return net_error(std::move(listener.error()));
  auto state = std::make_shared<net::HostState>(std::move(*identity), net::computer_name(), database, std::move(engine),
                                                std::move(*tls), std::move(settings));
  auto host = net::start_listener(std::move(*listener), std::move(state));
  if (!host) return net_error(std::move(host.error()));
  const std::uint16_t port = host->address().port();
  share_.emplace(WindowShare{std::move(*host), reachable_address(port), std::nullopt});
  return status_locked();
}

SharingStatus SharingSlot::stop() {
  std::optional<WindowShare> ending;
  {
    std::lock_guard hold(lock_);
    if (share_) ending.emplace(std::move(*share_));
    share_.reset();
  }
  ending.reset();  // stops the host outside the slot's lock
  return SharingStatus{};
}

SharingStatus SharingSlot::status() {
  std::lock_guard hold(lock_);
  return status_locked();
}

std::expected<SharingStatus, SharingError> SharingSlot::begin_pairing() {
  std::lock_guard hold(lock_);
  if (!share_) return std::unexpected(SharingError{sharing_error::NotShared{}});
  auto code = net::new_pairing_code(*share_->host.state());
  if (!code) return std::unexpected(SharingError{sharing_error::Net{net::NetError::protocol(code.error().text())}});
  share_->pairing_code = std::move(*code);
  return status_locked();
}

std::expected<SharingStatus, SharingError> SharingSlot::cancel_pairing() {
  std::lock_guard hold(lock_);
  if (!share_) return std::unexpected(SharingError{sharing_error::NotShared{}});
  net::end_pairing(*share_->host.state());
  share_->pairing_code.reset();
  return status_locked();
}

std::optional<std::uint16_t> SharingSlot::port() {
  std::lock_guard hold(lock_);
  if (!share_) return std::nullopt;
  return share_->host.address().port();
}

std::vector<DeskListing> SharingSlot::desks() {
  std::shared_ptr<net::HostState> state;
  {
    std::lock_guard hold(lock_);
    if (!share_) return {};
    state = share_->host.state();
  }
  std::vector<DeskListing> out;
  for (auto& d : net::host_connected_desks(*state)) out.push_back({d.person, d.device, d.address});
  return out;
}

}  // namespace velk::app
