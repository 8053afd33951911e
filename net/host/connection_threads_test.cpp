// The host's connection threads: joined when they finish, and all of them when the host stops.
#include "net/host/connection_threads.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace velk::net {
namespace connection_threads_test {

// Counts thread exits the way OpenSSL frees a thread's own state: in a destructor run as the
// thread ends, after the function it ran has returned.
struct ExitMark {
  std::atomic<int>* exited = nullptr;
  ~ExitMark() {
    if (exited != nullptr) exited->fetch_add(1);
  }
};
thread_local ExitMark mark;

void serve_marked(std::atomic<int>& exited) { mark.exited = &exited; }

}  // namespace connection_threads_test

TEST(ConnectionThreads, JoiningAllWaitsUntilEachThreadHasExited) {
  std::atomic<int> exited{0};
  ConnectionThreads threads;
  for (int i = 0; i < 8; ++i) threads.start([&exited] { connection_threads_test::serve_marked(exited); });
  threads.join_all();
  EXPECT_EQ(exited.load(), 8);
  EXPECT_EQ(threads.unjoined(), 0u);
}

TEST(ConnectionThreads, StartingJoinsTheThreadsThatHaveFinished) {
  std::atomic<int> exited{0};
  int started = 0;
  ConnectionThreads threads;
  for (; started < 20; ++started) threads.start([&exited] { connection_threads_test::serve_marked(exited); });
  // Once the twenty have finished, the next start joins them all and only its own is left.
  bool reaped = false;
  for (int i = 0; i < 200 && !reaped; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds{25});
    threads.start([&exited] { connection_threads_test::serve_marked(exited); });
    ++started;
    reaped = threads.unjoined() == 1;
  }
  EXPECT_TRUE(reaped);
  threads.join_all();
  EXPECT_EQ(exited.load(), started);
}

// The listener reaps between connections: the finished threads are joined without waiting for a
// new desk, and the one still serving is left to run.
TEST(ConnectionThreads, ReapingJoinsOnlyTheFinished) {
  std::atomic<int> exited{0};
  std::atomic<bool> go{false};
  std::atomic<bool> release{false};
  ConnectionThreads threads;
  // The five hold until all six are started: a start joins the threads already finished, and a
  // quick one ended before the next start would be joined there rather than by the reaping.
  for (int i = 0; i < 5; ++i) {
    threads.start([&exited, &go] {
      while (!go.load()) std::this_thread::sleep_for(std::chrono::milliseconds{1});
      connection_threads_test::serve_marked(exited);
    });
  }
  threads.start([&release] {
    while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds{5});
  });
  go = true;
  // A busy machine may take its time to run five short threads to their end: the wait ends as soon
  // as they have, or gives up after half a minute.
  std::size_t joined = 0;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds{30};
  while (joined < 5 && std::chrono::steady_clock::now() < give_up) {
    joined += threads.reap();
    if (joined < 5) std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
  EXPECT_EQ(joined, 5u);
  EXPECT_EQ(exited.load(), 5);
  EXPECT_EQ(threads.unjoined(), 1u);
  release = true;
  while (threads.unjoined() != 0) {
    (void)threads.reap();
    std::this_thread::sleep_for(std::chrono::milliseconds{5});
  }
  EXPECT_EQ(threads.reap(), 0u);
}

}  // namespace velk::net
