// The first-come lock: a queue of sleeping waiters, each handed the lock in turn or its errand
// done for it.
#include "core/engine/fair_lock.hpp"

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
  return self.done;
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
  // Wakes the run's waiters once it is settled; called with guard_ held.
  auto end_run = [&] {
    if (in_run.empty()) return;
    hold.unlock();
    run.settle();
    hold.lock();
    for (Waiter* waiter : in_run) {
      waiter->done = true;
      waiter->wake.notify_one();
    }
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
    next->done = true;
    next->wake.notify_one();
  }
  end_run();
  hand_on();
}

std::size_t FairLock::waiting() {
  std::lock_guard hold(guard_);
  return queue_.size();
}

}  // namespace velk::core::engine
