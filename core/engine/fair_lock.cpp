// The first-come lock: a queue of waiters, each woken alone when the lock is handed to it.
#include "core/engine/fair_lock.hpp"

namespace velk::core::engine {

void FairLock::lock() {
  std::unique_lock hold(guard_);
  if (!held_ && queue_.empty()) {
    held_ = true;
    return;
  }
  Waiter self;
  queue_.push_back(&self);
  self.wake.wait(hold, [&self] { return self.granted; });
  // held_ stayed true: the one who let go handed the lock over without freeing it.
}

bool FairLock::try_lock() {
  std::lock_guard hold(guard_);
  if (held_) return false;
  held_ = true;
  return true;
}

void FairLock::unlock() {
  std::lock_guard hold(guard_);
  if (queue_.empty()) {
    held_ = false;
    return;
  }
  Waiter* next = queue_.front();
  queue_.pop_front();
  next->granted = true;
  // Notified under guard_: the waiter's condition variable lives on its stack and is gone as soon
  // as it sees granted, which it cannot before guard_ is let go.
  next->wake.notify_one();
}

std::size_t FairLock::waiting() {
  std::lock_guard hold(guard_);
  return queue_.size();
}

}  // namespace velk::core::engine
