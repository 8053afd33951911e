// Shutting a socket down once a step of pairing or sign-in runs past its deadline.
#include "net/desk/step_deadline.hpp"

#include <sys/socket.h>

namespace velk::net {

StepDeadline::StepDeadline(int fd, std::chrono::milliseconds within) {
  watch_ = std::thread([this, fd, within] {
    std::unique_lock hold(mutex_);
    if (wake_.wait_for(hold, within, [this] { return ended_; })) return;
    passed_ = true;
    (void)::shutdown(fd, SHUT_RDWR);
  });
}

StepDeadline::~StepDeadline() {
  {
    std::lock_guard hold(mutex_);
    ended_ = true;
  }
  wake_.notify_all();
  watch_.join();
}

}  // namespace velk::net
