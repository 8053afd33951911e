// The hashing memory kept for sign-ins: lent, given back, reused, bounded, and handed to the
// hashing on its own thread only.
#include "core/people/work_memory_pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "core/people/password_hash.hpp"

namespace velk::core::people {
namespace work_memory_pool_test {

using namespace std::chrono_literals;
using Time = WorkMemoryPool::Time;

constexpr std::size_t ours = std::size_t{hash_memory_kib} * 1024;
const Time t0 = Time{} + 1000s;

bool all_bytes(const WorkMemoryPool::Lease& lease, std::uint8_t value) {
  return std::all_of(lease.data(), lease.data() + lease.bytes(), [&](std::uint8_t b) { return b == value; });
}

TEST(WorkMemoryPool, LendsUpToItsBuffersAndTakesThemBack) {
  WorkMemoryPool pool(2, 4096);
  auto a = pool.lend(t0);
  auto b = pool.lend(t0);
  auto c = pool.lend(t0);
  EXPECT_TRUE(a && b);
  EXPECT_EQ(a.bytes(), 4096u);
  EXPECT_FALSE(c) << "a third sign-in at once maps its own memory";
  EXPECT_EQ(pool.mapped(), 2u);
  std::uint8_t* const first = a.data();
  {
    auto gone = std::move(a);
  }
  auto again = pool.lend(t0);
  EXPECT_EQ(again.data(), first) << "the next sign-in writes over the buffer already mapped";
  EXPECT_EQ(pool.mapped(), 2u);
}

TEST(WorkMemoryPool, PoolOfNoneLendsNothing) {
  WorkMemoryPool pool(0, ours);
  EXPECT_FALSE(pool.lend(t0));
  EXPECT_EQ(pool.mapped(), 0u);
}

// Buffers unused for a while go back to the system; those lent or used lately stay.
TEST(WorkMemoryPool, GivesBackWhatWaitedUnused) {
  WorkMemoryPool pool(3, 4096);
  {
    auto early = pool.lend(t0);
  }
  {
    auto a = pool.lend(t0 + 90s);  // takes the early buffer again, now used at 90 s
    auto b = pool.lend(t0 + 10s);
  }
  auto held = pool.lend(t0);  // lent while the pool is swept
  EXPECT_EQ(pool.mapped(), 2u);
  EXPECT_EQ(pool.give_back_unused_since(t0 + 60s), 1u) << "the one lent at 10 s and back since";
  EXPECT_EQ(pool.mapped(), 1u);
  EXPECT_EQ(pool.give_back_unused_since(t0 + 60s), 0u) << "a lent buffer is never taken from its sign-in";
  EXPECT_EQ(pool.give_back_all(), 0u);
  {
    auto gone = std::move(held);
  }
  EXPECT_EQ(pool.give_back_all(), 1u);
  EXPECT_EQ(pool.mapped(), 0u);
  EXPECT_TRUE(pool.lend(t0 + 120s)) << "a pool given back maps again when the next desk comes";
}

// The lent buffer is the hashing's memory exactly when it is large enough for the costs the
// string names; the library wipes it before it comes back. Outside the one call nothing takes it.
TEST(WorkMemoryPool, HashingUsesTheLentBufferOnlyWhenItFits) {
  const PasswordText right("correct horse");
  auto phc = hash_password(right);
  ASSERT_TRUE(phc);
  // Costs over our own: 32 MiB does not fit a buffer of 19 MiB.
  const std::string larger = "$argon2id$v=19$m=32768,t=1,p=1$AAAAAAAAAAAAAAAAAAAAAA$" + std::string(43, 'A');
  WorkMemoryPool pool(1, ours);
  auto lease = pool.lend(t0);
  ASSERT_TRUE(lease);
  struct Case {
    const char* what;
    std::string phc;
    PasswordText password;
    bool matches;
    bool used;
  };
  const Case cases[] = {
      {"the right password", *phc, right, true, true},
      {"a wrong one", *phc, PasswordText("correct horsE"), false, true},
      {"the comparison string of an unknown login", std::string(comparison_phc()), right, false, true},
      {"a string naming more memory than the buffer", larger, right, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(lease.data(), 0xab, lease.bytes());
    EXPECT_EQ(password_matches(c.phc, c.password, lease), c.matches);
    EXPECT_EQ(all_bytes(lease, 0), c.used) << "used and wiped, or left as it was";
    if (!c.used) EXPECT_TRUE(all_bytes(lease, 0xab));
    EXPECT_EQ(password_matches(c.phc, c.password), c.matches) << "the same answer without a lease";
  }
  // A check after the lent one, on the same thread and without a lease, maps its own.
  std::memset(lease.data(), 0xab, lease.bytes());
  EXPECT_TRUE(password_matches(*phc, right));
  EXPECT_TRUE(all_bytes(lease, 0xab));
}

// Several sign-ins at once, more than the buffers: each gets its right answer, and the pool never
// maps more than its buffers.
TEST(WorkMemoryPool, SignInsAtOnceShareTwoBuffers) {
  const PasswordText right("correct horse");
  auto phc = hash_password(right);
  ASSERT_TRUE(phc);
  WorkMemoryPool pool(2, ours);
  std::atomic<int> wrong{0};
  std::atomic<std::size_t> most{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2; ++i) {
        auto lease = pool.lend(t0);
        const std::size_t now = pool.mapped();
        for (std::size_t seen = most.load(); seen < now && !most.compare_exchange_weak(seen, now);) {
        }
        const bool odd = (t + i) % 2 == 1;
        if (password_matches(*phc, odd ? PasswordText("not it at all") : right, lease) == odd) ++wrong;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_LE(most.load(), 2u);
  // Whether two sign-ins ever held a buffer at once is the scheduler's choice on a busy machine;
  // that more than two buffers were mapped never is.
  EXPECT_GE(pool.mapped(), 1u);
  EXPECT_LE(pool.mapped(), 2u);
}

// Lent in turn, a sign-in that finds every buffer out waits for one to come back rather than
// mapping its own, so no more hash at once than the pool holds; one that finds a buffer free
// takes it at once.
TEST(WorkMemoryPool, InTurnASignInWaitsForABufferWhileEveryOneIsOut) {
  WorkMemoryPool pool(2, 4096);
  auto a = pool.lend_in_turn(t0);
  auto b = pool.lend_in_turn(t0);
  ASSERT_TRUE(a && b) << "a free buffer is lent at once";
  std::uint8_t* const first = a.data();
  std::atomic<bool> lent{false};
  std::thread third([&] {
    auto c = pool.lend_in_turn(t0);
    EXPECT_EQ(c.data(), first) << "the buffer given back is the one lent next";
    lent.store(true);
  });
  // However long it is given, the third waits while both are out.
  for (int i = 0; i < 20 && !lent.load(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(lent.load());
  EXPECT_EQ(pool.mapped(), 2u);
  {
    auto back = std::move(a);
  }
  third.join();
  EXPECT_TRUE(lent.load());
  EXPECT_EQ(pool.mapped(), 2u);
}

// Many sign-ins lent in turn at once: never more buffers out than the pool holds, and none of them
// is turned away with a lease of its own.
TEST(WorkMemoryPool, InTurnManyAtOnceHashNoMoreThanItsBuffers) {
  WorkMemoryPool pool(2, 4096);
  std::atomic<int> out{0};
  std::atomic<int> most{0};
  std::atomic<int> unpooled{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        auto lease = pool.lend_in_turn(t0);
        if (!lease) ++unpooled;
        const int now = ++out;
        for (int seen = most.load(); seen < now && !most.compare_exchange_weak(seen, now);) {
        }
        std::this_thread::yield();
        --out;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(unpooled.load(), 0);
  EXPECT_LE(most.load(), 2);
  // Whether two sign-ins ever held a buffer at once is the scheduler's choice on a busy machine;
  // that more than two buffers were mapped never is.
  EXPECT_GE(pool.mapped(), 1u);
  EXPECT_LE(pool.mapped(), 2u);
}

TEST(WorkMemoryPool, InTurnAPoolOfNoneWaitsForNothing) {
  WorkMemoryPool pool(0, 4096);
  EXPECT_FALSE(pool.lend_in_turn(t0));
}

}  // namespace work_memory_pool_test
}  // namespace velk::core::people
