// Telling a host that turned the desk away from one that answered, and the waits between tries.
#include "net/desk/turned_away.hpp"

#include <algorithm>
#include <random>
#include <thread>

namespace velk::net {

bool turned_away(const NetError& error) { return error.closed(); }

std::chrono::milliseconds crowd_wait(const DeskTimeouts& timeouts, std::uint32_t next, double draw) {
  const auto most = std::max(timeouts.crowd_pause_most, timeouts.crowd_pause);
  auto base = timeouts.crowd_pause;
  for (std::uint32_t i = 1; i < next && base < most; ++i) base *= 2;
  base = std::min(base, most);
  const double jittered = static_cast<double>(base.count()) * (0.5 + std::clamp(draw, 0.0, 1.0));
  return std::chrono::milliseconds(static_cast<std::int64_t>(jittered));
}

void wait_for_crowd(const DeskTimeouts& timeouts, std::uint32_t next) {
  // A draw of its own for each wait: desks turned away at the same moment part.
  std::random_device seed;
  std::minstd_rand draw(seed());
  std::this_thread::sleep_for(crowd_wait(timeouts, next, std::uniform_real_distribution<double>(0.0, 1.0)(draw)));
}

}  // namespace velk::net
