// Starting the host for a window's database, its status, its pairing code and its desks.
#include "app/sharing/sharing_slot.hpp"

#include <algorithm>

#include "core/people/password_hash.hpp"
#include "net/desk/desk_pairing.hpp"
#include "net/tls/identity.hpp"

namespace velk::app {

std::optional<std::string> reachable_address(std::uint16_t port) {
  auto ip = net::outbound_ipv4();
  if (!ip) return std::nullopt;
  return *ip + ":" + std::to_string(port);
}

NearbyHost to_nearby_host(const net::DiscoveredHost& found) {
  NearbyHost out;
  out.instance = found.instance;
  out.database = found.database;
  out.server = found.server;
  out.fingerprint = found.fingerprint;
  out.protocol = found.protocol;
  for (const auto& a : net::dial_addresses(found)) out.addresses.push_back(a.text());
  if (const auto first = net::first_dial_address(found)) out.address = first->text();
  return out;
}

std::string TakenInstanceNames::claim(const std::string& name) {
  std::lock_guard hold(lock_);
  std::string candidate = name;
  for (int n = 2; std::find(taken_.begin(), taken_.end(), candidate) != taken_.end(); ++n) {
    candidate = name + " " + std::to_string(n);
  }
  taken_.push_back(candidate);
  return candidate;
}

void TakenInstanceNames::release(const std::string& name) {
  std::lock_guard hold(lock_);
  if (auto it = std::find(taken_.begin(), taken_.end(), name); it != taken_.end()) taken_.erase(it);
}

namespace {

std::unique_ptr<net::Announcement> announce(net::Discovery* discovery, const std::string& instance, std::uint16_t port,
                                            const std::string& display_name, const net::HostState& state) {
  if (!discovery) return nullptr;
  auto published = discovery->publish(net::ServiceAnnouncement{
      instance, port, display_name.empty() ? "database" : display_name, state.server, state.identity.fingerprint});
  // Sharing goes on unannounced: desks that know the address still reach it.
  if (!published) return nullptr;
  return std::move(*published);
}

}  // namespace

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

PresenceGuard::~PresenceGuard() {
  if (secret_) clear_sharing_presence(database_, *secret_);
}

velk::Expected<SharingStatus, SharingError> SharingSlot::start(std::shared_ptr<core::engine::Engine> engine,
                                                               const std::filesystem::path& database,
                                                               ShareSetup setup) {
  std::lock_guard hold(lock_);
  if (share_) return status_locked();
  using Step = sharing_error::Local::Step;
  auto failed = [](Step step, net::NetError e) {
    return std::unexpected(SharingError{sharing_error::Local{step, std::move(e)}});
  };
  auto identity = net::load_or_create_identity(database);
  if (!identity) return failed(Step::identity, std::move(identity.error()));
  auto tls = net::server_tls_config(*identity);
  if (!tls) return failed(Step::identity, std::move(tls.error()));
  auto listener = net::listen_on(*net::parse_socket_address("0.0.0.0:0"));
  if (!listener) return failed(Step::listening, std::move(listener.error()));
  auto state = std::make_shared<net::HostState>(std::move(*identity), net::computer_name(), database, std::move(engine),
                                                std::move(*tls), std::move(setup.settings));
  auto secret = core::people::random_code();
  if (!secret) return failed(Step::random_code, net::NetError::refused(secret.error().text()));
  const std::string fingerprint = state->identity.fingerprint;
  auto host = net::start_listener(std::move(*listener), state);
  if (!host) return failed(Step::listening, std::move(host.error()));
  const std::uint16_t port = host->address().port();
  // Another program of this computer joins through the note, proving it could read the secret.
  net::set_here_secret(*state, *secret);
  note_sharing_presence(database, setup.identity, HereShare{port, fingerprint, *secret});
  InstanceName instance(setup.names, setup.names->claim(state->server));
  auto announcement = announce(setup.discovery.get(), instance.text(), port, setup.display_name, *state);
  share_.emplace(WindowShare{PresenceGuard(database, *secret), std::move(instance), setup.discovery,
                             reachable_address(port), std::nullopt, std::move(announcement), std::move(*host)});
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

velk::Expected<SharingStatus, SharingError> SharingSlot::begin_pairing() {
  std::lock_guard hold(lock_);
  if (!share_) return std::unexpected(SharingError{sharing_error::NotShared{}});
  auto code = net::new_pairing_code(*share_->host.state());
  if (!code) {
    return std::unexpected(SharingError{
        sharing_error::Local{sharing_error::Local::Step::random_code, net::NetError::refused(code.error().text())}});
  }
  share_->pairing_code = std::move(*code);
  return status_locked();
}

velk::Expected<SharingStatus, SharingError> SharingSlot::cancel_pairing() {
  std::lock_guard hold(lock_);
  if (!share_) return std::unexpected(SharingError{sharing_error::NotShared{}});
  net::end_pairing(*share_->host.state());
  share_->pairing_code.reset();
  return status_locked();
}

void SharingSlot::readvertise(const std::string& display_name) {
  std::lock_guard hold(lock_);
  if (!share_ || !share_->discovery) return;
  share_->announcement.reset();  // the old name says goodbye first
  share_->announcement = announce(share_->discovery.get(), share_->instance.text(), share_->host.address().port(),
                                  display_name, *share_->host.state());
}

velk::Expected<std::vector<NearbyHost>, SharingError> SharingSlot::nearby(net::Discovery& discovery,
                                                                          std::chrono::milliseconds wait) {
  std::optional<std::string> own;
  {
    std::lock_guard hold(lock_);
    if (share_) own = share_->host.state()->identity.fingerprint;
  }
  // No lock is held while the network is asked.
  auto found = discovery.browse(wait);
  if (!found) {
    return std::unexpected(
        SharingError{sharing_error::Local{sharing_error::Local::Step::looking, std::move(found.error())}});
  }
  std::vector<NearbyHost> out;
  for (const auto& host : *found) {
    if (own && host.fingerprint == *own) continue;
    out.push_back(to_nearby_host(host));
  }
  return out;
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
