// A lock that hands itself to its waiters in the order they came, so that no desk is overtaken
// again and again by others that keep coming back for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace velk::core::engine {

// Meets the standard's Lockable requirements (std::lock_guard, std::unique_lock, std::scoped_lock).
// A plain mutex lets the thread that just let it go take it again before the woken one runs; under
// many callers some then wait far longer than the rest. Here unlock() gives the lock straight to
// the longest waiter, and a newcomer queues behind everyone already waiting.
// Every waiter sleeps until it is handed the lock. A waiter that stays awake watching for its turn
// takes a core from the holder on a busy machine, and with many desks the holder's turn is what
// everyone waits for.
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
    bool granted = false;
  };
  std::mutex guard_;  // guards held_, queue_ and each waiter's `granted`; held only for a moment
  bool held_ = false;
  std::deque<Waiter*> queue_;  // the waiters in the order they came, each on its own stack
};

}  // namespace velk::core::engine
