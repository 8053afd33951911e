// The connected-desks list, the pairing slot and the here secret of a running host.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <tuple>

#include "core/engine/desks/desk_greeting.hpp"
#include "net/host/host_state.hpp"

namespace velk::net {

void HostState::journal(std::string_view line) const {
  if (settings.journal_line) {
    settings.journal_line(line);
    return;
  }
  report(line);
}

void HostState::report(std::string_view line) const {
  if (settings.report_line) {
    settings.report_line(line);
    return;
  }
  std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

LiveConnection::LiveConnection(HostState& host, int fd) : host_(host) {
  const int own = ::dup(fd);
  std::lock_guard lock(host_.live_lock);
  id_ = ++host_.next_live;
  host_.live.emplace(id_, own);
  // A connection accepted while the host stopped would otherwise wait out its greeting time.
  if (host_.stopped.load() && own >= 0) ::shutdown(own, SHUT_RDWR);
}

LiveConnection::~LiveConnection() {
  std::lock_guard lock(host_.live_lock);
  auto it = host_.live.find(id_);
  if (it != host_.live.end()) {
    if (it->second >= 0) ::close(it->second);
    host_.live.erase(it);
  }
}

void wake_live_connections(HostState& host) {
  std::lock_guard lock(host.live_lock);
  for (const auto& [id, fd] : host.live) {
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
  }
}

DeskGuard register_desk(const std::shared_ptr<HostState>& host, std::int64_t user_id, std::int64_t device_id,
                        std::string person, std::string device, std::optional<std::string> address) {
  std::lock_guard lock(host->desks_lock);
  auto [it, fresh] = host->desks.try_emplace({user_id, device_id});
  auto& entry = it->second;
  if (fresh) {
    entry.desk = ConnectedDesk{std::move(person), std::move(device), std::move(address)};
  } else if (address) {
    entry.desk.address = std::move(address);
  }
  ++entry.connections;
  return DeskGuard(host, user_id, device_id);
}

void DeskGuard::release() {
  if (!host_) return;
  auto host = std::move(host_);
  bool last_of_person = false;
  {
    std::lock_guard lock(host->desks_lock);
    auto it = host->desks.find(key_);
    if (it == host->desks.end()) return;
    if (it->second.connections > 1) {
      --it->second.connections;
      return;
    }
    host->desks.erase(it);
    last_of_person = std::none_of(host->desks.begin(), host->desks.end(),
                                  [&](const auto& item) { return item.first.first == key_.first; });
  }
  if (last_of_person) core::engine::free_person_locks(*host->engine, key_.first);
}

void DeskGuard::forget() {
  if (!host_) return;
  auto host = std::move(host_);
  std::lock_guard lock(host->desks_lock);
  host->desks.erase(key_);
}

bool desk_connected(HostState& host, std::int64_t user_id, std::int64_t device_id) {
  std::lock_guard lock(host.desks_lock);
  return host.desks.contains({user_id, device_id});
}

std::vector<ConnectedDesk> host_connected_desks(HostState& host) {
  std::vector<ConnectedDesk> out;
  {
    std::lock_guard lock(host.desks_lock);
    for (const auto& [key, entry] : host.desks) out.push_back(entry.desk);
  }
  std::sort(out.begin(), out.end(), [](const ConnectedDesk& a, const ConnectedDesk& b) {
    return std::tie(a.person, a.device) < std::tie(b.person, b.device);
  });
  return out;
}

velk::Expected<std::string, core::value::CoreError> new_pairing_code(HostState& host) {
  auto made = open_pairing(host.now());
  if (!made) return std::unexpected(std::move(made.error()));
  std::lock_guard lock(host.pairing_lock);
  host.pairing = std::move(made->pairing);
  return std::move(made->shown_code);
}

void end_pairing(HostState& host) {
  std::lock_guard lock(host.pairing_lock);
  host.pairing.reset();
}

std::optional<std::chrono::seconds> pairing_time_left(HostState& host) {
  const auto now = host.now();
  std::lock_guard lock(host.pairing_lock);
  if (!host.pairing || !pairing_open(*host.pairing, now)) return std::nullopt;
  const auto left = pairing_lifetime - (now - host.pairing->opened_at);
  return std::max(std::chrono::seconds{0}, std::chrono::duration_cast<std::chrono::seconds>(left));
}

void set_here_secret(HostState& host, std::optional<std::string> secret) {
  std::lock_guard lock(host.here_lock);
  host.here_secret = std::move(secret);
}

}  // namespace velk::net
