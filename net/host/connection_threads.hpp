// The threads serving a host's connections: each is joined, never left to run on its own.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace velk::net {

// A connection's thread still runs after its live guard ends: it drops its share of the host's state,
// and at its exit OpenSSL frees that thread's random generators and error queue. A stop that only
// waited for the guard could let the process end first, when OpenSSL's exit-time cleanup has already
// dropped those per-thread objects' owner, so they were never freed. Joining each thread waits for
// all of that.
class ConnectionThreads {
 public:
  ConnectionThreads() = default;
  ConnectionThreads(const ConnectionThreads&) = delete;
  ConnectionThreads& operator=(const ConnectionThreads&) = delete;
  ~ConnectionThreads() { join_all(); }

  // Runs `serve` on a thread of its own, after joining the threads that have finished, so a
  // long-running host does not gather ended threads.
  void start(std::move_only_function<void()> serve);
  // Joins the threads that have finished, so an ended connection's stack does not stay mapped
  // until the next desk connects. Gives the number joined.
  std::size_t reap();
  // Waits for every thread started so far; the caller has woken them first.
  void join_all();
  // The threads started and not joined yet.
  std::size_t unjoined();

 private:
  struct Running {
    std::thread thread;
    std::atomic<bool> finished{false};
  };
  // Under lock_: the threads of running_ that have finished, taken out of it.
  std::list<Running> take_finished();

  std::mutex lock_;
  std::list<Running> running_;
};

}  // namespace velk::net
