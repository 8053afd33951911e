// Admitting, expiring and pushing out the connections still in their handshake.
#include "net/host/handshake_room.hpp"

#include <sys/socket.h>
#include <unistd.h>

namespace velk::net {

HandshakeRoom::~HandshakeRoom() {
  for (Waiting& w : entries_) {
    if (w.fd >= 0) ::close(w.fd);
  }
}

void HandshakeRoom::push_out(Waiting& w) {
  if (w.shut) return;
  w.shut = true;
  // The connection's own thread sees its read end and leaves; the entry goes when it does.
  if (w.fd >= 0) ::shutdown(w.fd, SHUT_RDWR);
  --open_;
  if (auto it = per_address_.find(w.address); it != per_address_.end() && --it->second == 0) per_address_.erase(it);
}

HandshakeRoom::Entries::iterator HandshakeRoom::oldest(const std::string* address) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (!it->shut && (address == nullptr || it->address == *address)) return it;
  }
  return entries_.end();
}

std::uint64_t HandshakeRoom::admit(int fd, std::string address, MonoClock::time_point now) {
  std::lock_guard lock(lock_);
  if (per_address_[address] >= limits_.per_address) {
    if (auto it = oldest(&address); it != entries_.end()) push_out(*it);
  }
  if (open_ >= limits_.in_all) {
    if (auto it = oldest(nullptr); it != entries_.end()) push_out(*it);
  }
  ++per_address_[address];
  ++open_;
  const std::uint64_t ticket = ++next_;
  entries_.push_back(Waiting{ticket, fd, std::move(address), now, false});
  return ticket;
}

bool HandshakeRoom::leave(std::uint64_t ticket) {
  std::lock_guard lock(lock_);
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->ticket != ticket) continue;
    const bool held = !it->shut;
    if (held) {
      --open_;
      if (auto a = per_address_.find(it->address); a != per_address_.end() && --a->second == 0) per_address_.erase(a);
    }
    if (it->fd >= 0) ::close(it->fd);
    entries_.erase(it);
    return held;
  }
  return false;
}

void HandshakeRoom::expire(MonoClock::time_point now) {
  std::lock_guard lock(lock_);
  for (Waiting& w : entries_) {
    if (now - w.since < limits_.deadline) break;  // the rest came later
    push_out(w);
  }
}

std::size_t HandshakeRoom::waiting() {
  std::lock_guard lock(lock_);
  return open_;
}

}  // namespace velk::net
