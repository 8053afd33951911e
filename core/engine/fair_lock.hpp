// A lock that hands itself to its waiters in the order they came, so that no desk is overtaken
// again and again by others that keep coming back for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace velk::core::engine {

// Meets the standard's Lockable requirements (std::lock_guard, std::unique_lock, std::scoped_lock).
// A plain mutex lets the thread that just let it go take it again before the woken one runs; under
// many callers some then wait far longer than the rest. Here unlock() gives the lock straight to
// the longest waiter, and a newcomer queues behind everyone already waiting.
// Waking a sleeping thread takes longer than most turns under the lock, so the first in line stays
// awake for a while, watching for its turn, and is handed the lock without being woken; the
// others sleep until they come first in line.
class FairLock {
 public:
  FairLock() = default;
  FairLock(const FairLock&) = delete;
  FairLock& operator=(const FairLock&) = delete;

  void lock();
  bool try_lock();
  void unlock();

  // How many wait for the lock now (tests line callers up by it).
  std::size_t waiting();

 private:
  struct Waiter {
    std::condition_variable wake;
    std::atomic<bool> granted = false;
    bool watching = false;  // first in line and awake, watching `granted` without the guard
  };
  std::mutex guard_;  // guards held_, queue_ and each waiter's `watching`; held only for a moment
  bool held_ = false;
  std::deque<Waiter*> queue_;  // the waiters in the order they came, each on its own stack
};

}  // namespace velk::core::engine
