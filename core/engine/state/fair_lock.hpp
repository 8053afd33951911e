// A lock that hands itself to its waiters in the order they came, so that no desk is overtaken
// again and again by others that keep coming back for it.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace velk::core::engine {

// How many requests waiting in line the holder of the lock answers before it hands the lock on.
// Each one answered so saves the time a sleeping thread takes to wake and take the lock, during
// which nobody works; the holder's own caller waits for them, so the run is kept short.
inline constexpr std::size_t answered_per_turn = 32;

// Meets the standard's Lockable requirements (std::lock_guard, std::unique_lock, std::scoped_lock).
// A plain mutex lets the thread that just let it go take it again before the woken one runs; under
// many callers some then wait far longer than the rest. Here unlock() gives the lock straight to
// the longest waiter, and a newcomer queues behind everyone already waiting.
// Every waiter sleeps until it is handed the lock. A waiter that stays awake watching for its turn
// takes a core from the holder on a busy machine, and with many desks the holder's turn is what
// everyone waits for.
class FairLock {
 public:
  // A piece of work a waiter leaves in its place in the queue, for whoever holds the lock when its
  // turn comes to do for it. The waiter sleeps meanwhile and is woken with the work done: the lock
  // never waits for a sleeping thread to wake before the next piece is begun.
  class Errand {
   public:
    // Runs under the lock, on the holder's thread; must not throw (it keeps what went wrong for its
    // waiter to raise).
    virtual void run() noexcept = 0;

   protected:
    ~Errand() = default;
  };

  // Errands answered together: each one's work runs under the lock in its turn, and the run is
  // settled once for all of them before any of their waiters is woken, so none hears its answer
  // before the others' work is settled too.
  class Run {
   public:
    // Whether `errand` joins the run now. The first that does not ends the run (settled first) and
    // is answered on its own.
    virtual bool admits(Errand& errand) noexcept = 0;
    // After the last errand admitted ran, with the lock still held.
    virtual void settle() noexcept = 0;

   protected:
    ~Run() = default;
  };

  FairLock() = default;
  FairLock(const FairLock&) = delete;
  FairLock& operator=(const FairLock&) = delete;

  void lock();
  bool try_lock();
  void unlock();

  // Takes the lock, or waits in line with `errand`. False: the caller holds the lock now (it was
  // free, or its turn came from a holder that let go plainly) and runs the errand itself, then lets
  // go with unlock_answering(). True: a holder ran the errand; the caller does not hold the lock.
  bool lock_or_leave(Errand& errand);
  // Lets go after answering the errands at the front of the line, at most `at_most` of them, in
  // the order they came; the first waiter that is not an errand, or the one after the last
  // answered, is handed the lock as unlock() hands it.
  void unlock_answering(std::size_t at_most);
  // The same, answering the errands `run` admits in runs of its own. Their waiters are woken only
  // once the lock is handed on: a waiter woken while the holder still holds the lock takes the
  // holder's core from it, and everyone in line waits for the holder until it has one again.
  void unlock_answering(std::size_t at_most, Run& run);

  // How many wait for the lock now (tests line callers up by it).
  std::size_t waiting();

 private:
  struct Waiter {
    std::condition_variable wake;
    Errand* errand = nullptr;  // none for a caller of lock()
    bool granted = false;
    bool done = false;  // its errand was run by a holder
    // Waiters answered in the same turn wake one another, each the next two of them, so that no
    // one thread wakes them all while the next holder waits for a core.
    Waiter* wakes[2] = {nullptr, nullptr};
  };
  // Marks `waiter` answered and wakes it; called with guard_ held.
  static void release(Waiter* waiter);
  // Hands the lock to the front waiter, or frees it when none waits; called with guard_ held.
  void hand_on();
  std::mutex guard_;  // guards held_, queue_ and each waiter's `granted`; held only for a moment
  bool held_ = false;
  std::deque<Waiter*> queue_;  // the waiters in the order they came, each on its own stack
};

}  // namespace velk::core::engine
