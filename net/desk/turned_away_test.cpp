// Which failures of pairing or sign-in are tried again, how often, and after what waits (the desks
// a real host turns away: SharingHost's tests of a crowd in net/host/host_test.cpp).
#include "net/desk/turned_away.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/value/said/said_build.hpp"

namespace velk::net {
namespace turned_away_test {

// Only a connection closed before the host answered is tried again, within the tries; a refusal, a
// time-out and a host that cannot be reached come back at once. The failure comes back as it was.
TEST(TurnedAway, OnlyAConnectionClosedUnansweredIsTriedAgain) {
  DeskTimeouts timeouts;
  timeouts.crowd_tries = 4;
  timeouts.crowd_pause = std::chrono::milliseconds{1};
  timeouts.crowd_pause_most = std::chrono::milliseconds{2};
  const NetError closed = NetError::io("Connection reset by peer", net_error::IoKind::closed);
  struct Case {
    const char* what;
    std::vector<NetError> failures;  // one a try, then the try that works
    int tries;
  };
  const Case cases[] = {
      {"closed twice, then in", {closed, closed}, 3},
      {"closed at every try", {closed, closed, closed, closed, closed}, 4},
      {"refused", {NetError::refused("wrong", core::value::said("signIn.wrongPassword"))}, 1},
      {"timed out", {NetError::io("timed out", net_error::IoKind::timed_out)}, 1},
      {"nothing listening", {NetError::io("Connection refused")}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int tries = 0;
    auto got = while_turned_away<int>(timeouts, [&]() -> velk::Expected<int, NetError> {
      const auto at = static_cast<std::size_t>(tries++);
      if (at < c.failures.size()) return std::unexpected(c.failures[at]);
      return 7;
    });
    EXPECT_EQ(tries, c.tries);
    if (c.tries > static_cast<int>(c.failures.size())) {
      EXPECT_TRUE(got);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().text(), c.failures[static_cast<std::size_t>(c.tries - 1)].text());
    }
  }
}

// The waits grow to their most and no further, each between half and half as much again of its step.
TEST(TurnedAway, WaitsGrowToTheirMostJittered) {
  DeskTimeouts timeouts;
  timeouts.crowd_pause = std::chrono::milliseconds{100};
  timeouts.crowd_pause_most = std::chrono::milliseconds{2000};
  struct Case {
    std::uint32_t next;
    double draw;
    std::int64_t ms;
  };
  const Case cases[] = {{1, 0.0, 50}, {1, 0.99, 149}, {2, 0.5, 200}, {5, 0.5, 1600}, {6, 0.5, 2000}, {40, 0.0, 1000}};
  for (const Case& c : cases) {
    EXPECT_EQ(crowd_wait(timeouts, c.next, c.draw).count(), c.ms) << "before try " << c.next + 1 << ", draw " << c.draw;
  }
}

}  // namespace turned_away_test
}  // namespace velk::net
