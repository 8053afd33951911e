// Starting, reaping and joining the threads of a host's connections.
#include "net/host/connection_threads.hpp"

#include <utility>

namespace velk::net {

std::list<ConnectionThreads::Running> ConnectionThreads::take_finished() {
  std::list<Running> ended;
  for (auto it = running_.begin(); it != running_.end();) {
    auto next = std::next(it);
    if (it->finished.load() || !it->thread.joinable()) ended.splice(ended.end(), running_, it);
    it = next;
  }
  return ended;
}

void ConnectionThreads::start(std::move_only_function<void()> serve) {
  std::list<Running> ended;
  {
    std::lock_guard lock(lock_);
    ended = take_finished();
    // The node is in the list before its thread starts, so the thread's flag has a fixed place.
    Running& slot = running_.emplace_back();
    slot.thread = std::thread([&finished = slot.finished, serve = std::move(serve)]() mutable {
      serve();
      finished.store(true);
    });
  }
  // Outside the lock: a finished thread may still be ending, and starting others need not wait.
  for (Running& r : ended) {
    if (r.thread.joinable()) r.thread.join();
  }
}

std::size_t ConnectionThreads::reap() {
  std::list<Running> ended;
  {
    std::lock_guard lock(lock_);
    ended = take_finished();
  }
  for (Running& r : ended) {
    if (r.thread.joinable()) r.thread.join();
  }
  return ended.size();
}

void ConnectionThreads::join_all() {
  std::list<Running> all;
  {
    std::lock_guard lock(lock_);
    all.swap(running_);
  }
  for (Running& r : all) {
    if (r.thread.joinable()) r.thread.join();
  }
}

std::size_t ConnectionThreads::unjoined() {
  std::lock_guard lock(lock_);
  return running_.size();
}

}  // namespace velk::net
