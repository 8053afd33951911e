// The first-come lock: a queue of sleeping waiters, each handed the lock in turn or its errand
// done for it.
#include "core/engine/state/fair_lock.hpp"

#include <vector>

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

void FairLock::hand_on() {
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

void FairLock::unlock() {
  std::unique_lock hold(guard_);
  hand_on();
}

bool FairLock::lock_or_leave(Errand& errand) {
  std::unique_lock hold(guard_);
  if (!held_ && queue_.empty()) {
    held_ = true;
    return false;
  }
  Waiter self;
  self.errand = &errand;
  queue_.push_back(&self);
  self.wake.wait(hold, [&] { return self.granted || self.done; });
  // The next two answered in this turn are still asleep, so still there to be woken.
  for (Waiter* next : self.wakes) {
    if (next != nullptr) release(next);
  }
  return self.done;
}

void FairLock::release(Waiter* waiter) {
  waiter->done = true;
  waiter->wake.notify_one();
}

void FairLock::unlock_answering(std::size_t at_most) {
  std::unique_lock hold(guard_);
  for (std::size_t answered = 0; answered < at_most && !queue_.empty() && queue_.front()->errand != nullptr;
       ++answered) {
    Waiter* next = queue_.front();
    queue_.pop_front();
    // Out of the line, the waiter is reached by nobody else; the lock stays held for its errand.
    hold.unlock();
    next->errand->run();
    hold.lock();
    next->done = true;
    next->wake.notify_one();
  }
  hand_on();
}

void FairLock::unlock_answering(std::size_t at_most, Run& run) {
  std::unique_lock hold(guard_);
  std::vector<Waiter*> in_run;
  // Those whose errands ran and whose runs are settled, in the order they were answered: all asleep
  // until the lock is handed on.
  std::vector<Waiter*> ready;
  // Settles the run; called with guard_ held.
  auto end_run = [&] {
    if (in_run.empty()) return;
    hold.unlock();
    run.settle();
    hold.lock();
    ready.insert(ready.end(), in_run.begin(), in_run.end());
    in_run.clear();
  };
  for (std::size_t answered = 0; answered < at_most && !queue_.empty() && queue_.front()->errand != nullptr;
       ++answered) {
    Waiter* next = queue_.front();
    queue_.pop_front();
    // Out of the line, the waiter is reached by nobody else; the lock stays held for its errand.
    hold.unlock();
    bool joins = run.admits(*next->errand);
    if (!joins && !in_run.empty()) {
      // A run that is full, or an errand that joins none, ends the run; the next may begin another.
      hold.lock();
      end_run();
      hold.unlock();
      joins = run.admits(*next->errand);
    }
    next->errand->run();
    hold.lock();
    if (joins) {
      in_run.push_back(next);
      continue;
    }
    ready.push_back(next);
  }
  end_run();
  hand_on();
  if (ready.empty()) return;
  // The first is woken here; each woken one wakes two more (lock_or_leave), the k-th waking the
  // (2k+1)-th and the (2k+2)-th, so all are woken in a few steps while this thread wakes one.
  for (std::size_t k = 0; k < ready.size(); ++k) {
    for (std::size_t c = 0; c < 2; ++c) {
      const std::size_t child = 2 * k + 1 + c;
      ready[k]->wakes[c] = child < ready.size() ? ready[child] : nullptr;
    }
  }
  release(ready.front());
}

std::size_t FairLock::waiting() {
  std::lock_guard hold(guard_);
  return queue_.size();
}

}  // namespace velk::core::engine
