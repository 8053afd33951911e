// A step of pairing or sign-in that ends by a deadline however the host sends its bytes: the desk's
// pairing and sign-in run in steps (the secure link, the host's Hello, its answer to the greeting),
// each ended by its own deadline, past which the socket is shut down, since a read's timeout starts
// again with each byte a host dribbles.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velk::net {

// A read's own timeout starts again with every byte, so a host that dribbles its answer a byte at a
// time could hold a step for ever; and a secure stream may read the socket several times for one
// record. Past the deadline the socket is shut down, so whatever waits on it ends at once; the step
// then says it ran out of time (`passed`), and the link is given up on.
class StepDeadline {
 public:
  StepDeadline(int fd, std::chrono::milliseconds within);
  ~StepDeadline();
  StepDeadline(const StepDeadline&) = delete;
  StepDeadline& operator=(const StepDeadline&) = delete;

  bool passed() const { return passed_.load(); }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ended_ = false;
  std::atomic<bool> passed_{false};
  std::thread watch_;
};

}  // namespace velk::net
