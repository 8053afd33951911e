// Which waiting connection the handshake room pushes out, and when.
#include "net/host/handshake_room.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace velk::net {
namespace handshake_room_test {

// One connection as a socket pair: the room holds one end, the test watches the other.
struct Peer {
  int room_end = -1;
  int watched = -1;
  Peer() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
      room_end = fds[0];
      watched = fds[1];
    }
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() {
    if (watched >= 0) ::close(watched);
  }
  // The room's end was shut down (it stays open as a descriptor until the room lets it go).
  bool pushed_out() const {
    char byte = 0;
    return ::recv(watched, &byte, 1, MSG_DONTWAIT) == 0;
  }
};

struct Case {
  const char* name;
  std::vector<const char*> addresses;  // admitted in this order, 1 ms apart
  std::vector<bool> pushed_out;
};

TEST(HandshakeRoom, PushesOutTheOldestOfTheSameAddressThenInAll) {
  const HandshakeLimits limits{std::chrono::milliseconds{60000}, 2, 3};
  const Case cases[] = {
      {"under both limits", {"a", "b"}, {false, false}},
      {"a third of one address takes the place of its first", {"a", "b", "a", "a"}, {true, false, false, false}},
      {"past the room's size the oldest of any address goes", {"a", "b", "c", "d"}, {true, false, false, false}},
      {"one address over its share does not touch another's", {"b", "a", "a", "a"}, {false, true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HandshakeRoom room(limits);
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<std::uint64_t> tickets;
    auto at = MonoClock::time_point{};
    for (const char* address : c.addresses) {
      peers.push_back(std::make_unique<Peer>());
      ASSERT_GE(peers.back()->room_end, 0);
      tickets.push_back(room.admit(peers.back()->room_end, address, at += std::chrono::milliseconds{1}));
    }
    for (std::size_t i = 0; i < peers.size(); ++i) EXPECT_EQ(peers[i]->pushed_out(), c.pushed_out[i]) << "peer " << i;
    EXPECT_LE(room.waiting(), limits.in_all);
    // One pushed out is told so when it leaves, so that its greeting is not acted on.
    for (std::size_t i = 0; i < peers.size(); ++i) EXPECT_EQ(room.leave(tickets[i]), !c.pushed_out[i]) << "peer " << i;
    EXPECT_EQ(room.waiting(), 0u);
  }
}

TEST(HandshakeRoom, EndsOnlyWhatIsPastItsDeadlineAndFreesPlacesOnLeaving) {
  HandshakeRoom room(HandshakeLimits{std::chrono::milliseconds{1000}, 1, 8});
  Peer early, late, other;
  const auto t0 = MonoClock::time_point{} + std::chrono::hours{1};
  const auto first = room.admit(early.room_end, "a", t0);
  const auto second = room.admit(late.room_end, "b", t0 + std::chrono::milliseconds{600});
  room.expire(t0 + std::chrono::milliseconds{1000});
  EXPECT_TRUE(early.pushed_out());
  EXPECT_FALSE(late.pushed_out());
  EXPECT_EQ(room.waiting(), 1u);
  // A place left is free again: a newcomer of that address pushes nobody out. The connection that
  // ran out of time is told it no longer held its place, so what it sent is not acted on.
  EXPECT_FALSE(room.leave(first));
  room.admit(other.room_end, "a", t0 + std::chrono::milliseconds{1100});
  EXPECT_FALSE(late.pushed_out());
  EXPECT_FALSE(other.pushed_out());
  EXPECT_EQ(room.waiting(), 2u);
  EXPECT_TRUE(room.leave(second));
  EXPECT_EQ(room.waiting(), 1u);
}

}  // namespace handshake_room_test
}  // namespace velk::net
