// The first-come lock: a queue of waiters, the first watching for its turn, the rest asleep.
#include "core/engine/fair_lock.hpp"

#include <chrono>
#include <thread>

namespace velk::core::engine {
namespace {

// How long the first in line watches before it sleeps too: longer than most turns under the lock,
// short enough that a long turn costs one core only that long.
constexpr std::chrono::microseconds watch_for{2000};

}  // namespace

void FairLock::lock() {
  std::unique_lock hold(guard_);
  if (!held_ && queue_.empty()) {
    held_ = true;
    return;
  }
  // held_ stays true throughout: the one who lets go hands the lock over without freeing it.
  Waiter self;
  queue_.push_back(&self);
  self.wake.wait(hold, [&] { return self.granted.load(std::memory_order_relaxed) || queue_.front() == &self; });
  if (self.granted.load(std::memory_order_relaxed)) return;
  // First in line: watch for the hand-over awake, without the guard. Once seen, nothing of this
  // waiter is touched by the one who handed it over, so it leaves at once.
  self.watching = true;
  hold.unlock();
  const auto until = std::chrono::steady_clock::now() + watch_for;
  for (unsigned spins = 1;; ++spins) {
    if (self.granted.load(std::memory_order_acquire)) return;
    if (spins % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
    std::this_thread::yield();
  }
  // The turn before is a long one: sleep until handed the lock.
  hold.lock();
  self.watching = false;
  self.wake.wait(hold, [&] { return self.granted.load(std::memory_order_relaxed); });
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
  // A watching waiter sees the hand-over and leaves without the guard, so it is not touched after;
  // a sleeping one cannot leave before the guard is let go, and is woken under it.
  const bool watching = next->watching;
  if (watching) {
    next->granted.store(true, std::memory_order_release);
  } else {
    next->granted.store(true, std::memory_order_relaxed);
    next->wake.notify_one();
  }
  // The next in line wakes now, while this turn's holder works, to watch for its own turn.
  if (!queue_.empty()) queue_.front()->wake.notify_one();
}

std::size_t FairLock::waiting() {
  std::lock_guard hold(guard_);
  return queue_.size();
}

}  // namespace velk::core::engine
