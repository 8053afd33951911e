// The engine's lock serves its callers in the order they came, the one who let it go included.
#include "core/engine/fair_lock.hpp"

#include <gtest/gtest.h>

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

}  // namespace fair_lock_test
}  // namespace velk::core::engine
