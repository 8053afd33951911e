// Shutting a socket down once a step of pairing or sign-in runs past its deadline.
#include "net/desk/step_deadline.hpp"

#include <sys/socket.h>

#include "core/expected.hpp"

namespace velk::net {

StepDeadline::StepDeadline(int fd, std::chrono::milliseconds within) {
  watch_ = std::thread([this, fd, within] {
    std::unique_lock hold(mutex_);
    if (wake_.wait_for(hold, within, [this] { return ended_; })) return;
    passed_ = true;
    velk::ignore(::shutdown(fd, SHUT_RDWR), "a socket already closed has nothing more to wait on");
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
