// The engine's lock serves its callers in the order they came, the one who let it go included.
#include "core/engine/state/fair_lock.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace velk::core::engine {
namespace fair_lock_test {

// Waits (yielding) until `count` callers are queued on the lock.
void wait_for_queue(FairLock& lock, std::size_t count) {
  while (lock.waiting() < count) std::this_thread::yield();
}

TEST(FairLock, ServesWaitersInTheOrderTheyCameAndTheLeaverQueuesBehindThem) {
  FairLock lock;
  std::vector<int> served;  // written only by the lock's holder
  std::vector<std::jthread> callers;
  lock.lock();
  for (int i = 0; i < 6; ++i) {
    callers.emplace_back([&lock, &served, i] {
      std::lock_guard hold(lock);
      served.push_back(i);
    });
    wait_for_queue(lock, static_cast<std::size_t>(i) + 1);
  }
  // A plain mutex would let this thread take the lock straight back; here it comes last.
  lock.unlock();
  lock.lock();
  served.push_back(-1);
  lock.unlock();
  callers.clear();
  EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4, 5, -1}));
}

TEST(FairLock, TryLockNeverTakesTheLockFromAWaiter) {
  FairLock lock;
  ASSERT_TRUE(lock.try_lock());
  EXPECT_FALSE(lock.try_lock());
  std::atomic<bool> waiter_ran = false;
  std::jthread waiter([&] {
    std::lock_guard hold(lock);
    waiter_ran = true;
  });
  wait_for_queue(lock, 1);
  lock.unlock();
  // The lock went straight to the waiter: whoever takes it now finds the waiter has been served.
  if (lock.try_lock()) {
    EXPECT_TRUE(waiter_ran.load());
    lock.unlock();
  }
  waiter.join();
  EXPECT_TRUE(waiter_ran.load());
  ASSERT_TRUE(lock.try_lock());
  lock.unlock();
  EXPECT_EQ(lock.waiting(), 0u);
}

TEST(FairLock, ManyCallersEachGetItAndNothingIsLost) {
  FairLock lock;
  long total = 0;
  {
    std::vector<std::jthread> callers;
    for (int t = 0; t < 8; ++t) {
      callers.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) {
          std::unique_lock hold(lock);
          ++total;
        }
      });
    }
  }
  EXPECT_EQ(total, 8 * 2000);
  EXPECT_EQ(lock.waiting(), 0u);
}

// An errand that notes who ran it and in what order.
struct Noted final : FairLock::Errand {
  int index = 0;
  std::vector<int>* served = nullptr;
  std::thread::id ran_on;
  void run() noexcept override {
    served->push_back(index);
    ran_on = std::this_thread::get_id();
  }
};

// The holder answers the errands at the front of the line in the order they came, at most as many
// as it is asked to; a caller of lock() among them is handed the lock as before, and the errand after
// the last one answered is handed the lock to run itself and answer those behind it.
TEST(FairLock, TheHolderAnswersTheErrandsAtTheFrontAndHandsOnTheRest) {
  struct Case {
    const char* what;
    std::vector<bool> errands;  // in the order they queue: true an errand, false a caller of lock()
    std::size_t at_most;
    std::vector<int> ran_by_holder;
  };
  const Case cases[] = {
      {"all errands, all answered", {true, true, true, true}, 8, {0, 1, 2, 3}},
      {"a caller of lock() ends the run", {true, true, false, true}, 8, {0, 1}},
      {"the run is at most as long as asked", {true, true, true, true, true}, 2, {0, 1}},
      {"a caller of lock() first", {false, true, true}, 8, {}},
      {"answering none is a plain unlock", {true, true}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FairLock lock;
    std::vector<int> served;  // written only by whoever holds the lock
    std::vector<Noted> noted(c.errands.size());
    std::vector<char> left(c.errands.size(), 0);  // 1: the errand was run by a holder
    std::vector<std::thread::id> own(c.errands.size());
    lock.lock();
    {
      std::vector<std::jthread> callers;
      for (std::size_t i = 0; i < c.errands.size(); ++i) {
        noted[i].index = static_cast<int>(i);
        noted[i].served = &served;
        callers.emplace_back([&, i] {
          own[i] = std::this_thread::get_id();
          if (!c.errands[i]) {
            lock.lock();
            served.push_back(static_cast<int>(i));
            lock.unlock_answering(c.at_most);
            return;
          }
          if (lock.lock_or_leave(noted[i])) {
            left[i] = 1;
            return;
          }
          noted[i].run();
          lock.unlock_answering(c.at_most);
        });
        wait_for_queue(lock, i + 1);
      }
      lock.unlock_answering(c.at_most);
    }
    std::vector<int> expected(c.errands.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    EXPECT_EQ(served, expected);
    std::vector<int> by_holder;
    for (std::size_t i = 0; i < noted.size(); ++i) {
      if (c.errands[i] && noted[i].ran_on == std::this_thread::get_id()) by_holder.push_back(static_cast<int>(i));
    }
    EXPECT_EQ(by_holder, c.ran_by_holder);
    for (std::size_t i = 0; i < noted.size(); ++i) {
      // A waiter is told its errand was run exactly when another thread ran it; one handed the lock
      // ran it itself.
      if (c.errands[i]) EXPECT_EQ(left[i] == 1, noted[i].ran_on != own[i]) << i;
    }
    EXPECT_EQ(lock.waiting(), 0u);
    ASSERT_TRUE(lock.try_lock());
    lock.unlock();
  }
}

// Errands answered in runs wake only once every run of the holder's turn is settled and the lock
// handed on, each told its errand was run; the errands past the turn's length are handed the lock
// as before and answer the rest themselves.
TEST(FairLock, AnsweredWaitersWakeOnceTheTurnIsSettledAndTheLockHandedOn) {
  // Admits the even errands in runs of at most three; an odd one joins none and ends the run.
  struct Runs final : FairLock::Run {
    std::atomic<int> settled{0};
    int in_run = 0;
    bool admits(FairLock::Errand& errand) noexcept override {
      const auto& noted = static_cast<Noted&>(errand);
      if (noted.index % 2 != 0 || in_run == 3) return false;
      ++in_run;
      return true;
    }
    void settle() noexcept override {
      in_run = 0;
      ++settled;
    }
  };
  struct Case {
    const char* what;
    int errands;
    std::size_t at_most;
  };
  const Case cases[] = {
      {"one errand", 1, 8},
      {"every errand in one turn, in several runs", 21, 32},
      {"more errands than one turn answers", 21, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FairLock lock;
    Runs runs;
    std::vector<int> served;
    std::vector<Noted> noted(static_cast<std::size_t>(c.errands));
    std::vector<int> settled_when_woken(noted.size(), -1);
    std::vector<char> left(noted.size(), 0);
    int settled_by_first_turn = 0;
    lock.lock();
    {
      std::vector<std::jthread> callers;
      for (std::size_t i = 0; i < noted.size(); ++i) {
        noted[i].index = static_cast<int>(i);
        noted[i].served = &served;
        callers.emplace_back([&, i] {
          if (lock.lock_or_leave(noted[i])) {
            left[i] = 1;
            settled_when_woken[i] = runs.settled.load();
            return;
          }
          noted[i].run();
          lock.unlock_answering(c.at_most, runs);
        });
        wait_for_queue(lock, i + 1);
      }
      // The runs of the first turn: the even errands among those it answers, three at a time.
      const int first_turn = std::min(c.errands, static_cast<int>(c.at_most));
      for (int i = 0, in_run = 0; i < first_turn; ++i) {
        if (i % 2 != 0) {
          in_run = 0;
          continue;
        }
        if (in_run == 0 || in_run == 3) {
          ++settled_by_first_turn;
          in_run = 0;
        }
        ++in_run;
      }
      lock.unlock_answering(c.at_most, runs);
    }
    std::vector<int> expected(noted.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<int>(i);
    EXPECT_EQ(served, expected);
    for (std::size_t i = 0; i < noted.size(); ++i) {
      if (i >= c.at_most) continue;
      EXPECT_EQ(left[i], 1) << i;
      // Woken only after the last run of the turn was settled, whichever run its errand was in.
      EXPECT_GE(settled_when_woken[i], settled_by_first_turn) << i;
    }
    if (noted.size() > c.at_most) EXPECT_EQ(left[c.at_most], 0) << "the first past the turn is handed the lock";
    EXPECT_EQ(lock.waiting(), 0u);
    ASSERT_TRUE(lock.try_lock());
    lock.unlock();
  }
}

// Many callers leaving errands and taking the lock plainly, with none of them ever lost or run
// twice, and the count they raise under the lock exact.
TEST(FairLock, ErrandsAndPlainCallersTogetherLoseNothing) {
  FairLock lock;
  long total = 0;
  struct Add final : FairLock::Errand {
    long* total = nullptr;
    void run() noexcept override { ++*total; }
  };
  {
    std::vector<std::jthread> callers;
    for (int t = 0; t < 8; ++t) {
      callers.emplace_back([&, t] {
        for (int i = 0; i < 2000; ++i) {
          if (t % 3 == 0) {
            std::unique_lock hold(lock);
            ++total;
            continue;
          }
          Add add;
          add.total = &total;
          if (!lock.lock_or_leave(add)) {
            add.run();
            lock.unlock_answering(static_cast<std::size_t>(t));
          }
        }
      });
    }
  }
  EXPECT_EQ(total, 8 * 2000);
  EXPECT_EQ(lock.waiting(), 0u);
}

}  // namespace fair_lock_test
}  // namespace velk::core::engine
