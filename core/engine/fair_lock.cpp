// The first-come lock: a queue of sleeping waiters, each handed the lock in turn.
#include "core/engine/fair_lock.hpp"

namespace velk::core::engine {

void FairLock::lock() {
  std::unique_lock hold(guard_);
  if (!held_ && queue_.empty()) {
    held_ = true;
    return;
  }
  // held_ stays true throughout: the one who lets go hands the lock over without freeing it.
  Waiter self;
  queue_.push_back(&self);
  self.wake.wait(hold, [&] { return self.granted; });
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
  // The waiter cannot leave before the guard is let go, so it is still there to be woken.
  next->granted = true;
  next->wake.notify_one();
}

std::size_t FairLock::waiting() {
  std::lock_guard hold(guard_);
  return queue_.size();
}

}  // namespace velk::core::engine
