// The connections of a host that have not finished their handshake: bounded per address and in
// all, each with a deadline, the oldest pushed out to make room for a newcomer.
#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <string>

#include "net/signin/sign_in_throttle.hpp"

namespace velk::net {

struct HandshakeLimits {
  // From accepting the socket to the whole greeting having arrived.
  std::chrono::milliseconds deadline{5000};
  std::uint32_t per_address = 8;
  std::uint32_t in_all = 64;
};

// A peer that opens sockets and says nothing would otherwise hold every place: a newcomer always
// gets one, and the peer that has waited longest without finishing loses its own. A desk that
// completes its handshake within the deadline is never pushed out by connections opened before it;
// one pushed out by a crowd of desks opened after it sees its connection end unanswered and tries
// again (net/desk/turned_away.hpp).
class HandshakeRoom {
 public:
  explicit HandshakeRoom(HandshakeLimits limits) : limits_(limits) {}
  HandshakeRoom(const HandshakeRoom&) = delete;
  HandshakeRoom& operator=(const HandshakeRoom&) = delete;
  ~HandshakeRoom();

  // Takes in a connection (its socket as a descriptor of the room's own); answers its ticket.
  std::uint64_t admit(int fd, std::string address, MonoClock::time_point now);
  // The connection finished its handshake or ended; its place is free. False when it had been
  // pushed out (or ran out of time) first: its socket is shut, and what it sent is not acted on.
  bool leave(std::uint64_t ticket);
  // Shuts down the sockets of the connections past their deadline.
  void expire(MonoClock::time_point now);
  // Connections in the room that have not been shut down.
  std::size_t waiting();

 private:
  struct Waiting {
    std::uint64_t ticket = 0;
    int fd = -1;
    std::string address;
    MonoClock::time_point since;
    bool shut = false;
  };
  using Entries = std::list<Waiting>;
  void push_out(Waiting& w);
  // The oldest connection not shut down yet, of `address` when given.
  Entries::iterator oldest(const std::string* address);

  const HandshakeLimits limits_;
  std::mutex lock_;
  Entries entries_;  // oldest first
  std::map<std::string, std::uint32_t> per_address_;
  std::uint32_t open_ = 0;
  std::uint64_t next_ = 0;
};

}  // namespace velk::net
