// Starting, reaping and joining the threads of a host's connections.
#include "net/host/connection_threads.hpp"

#include <malloc.h>

#include <utility>

namespace velk::net {

void ConnectionThreads::start(std::move_only_function<void()> serve) {
  std::list<Running> ended;
  {
    std::lock_guard lock(lock_);
    for (auto it = running_.begin(); it != running_.end();) {
      auto next = std::next(it);
      if (it->finished.load() || !it->thread.joinable()) ended.splice(ended.end(), running_, it);
      it = next;
    }
    // The node is in the list before its thread starts, so the thread's flag has a fixed place.
    Running& slot = running_.emplace_back();
    live_.fetch_add(1);
    slot.thread = std::thread([this, &finished = slot.finished, serve = std::move(serve)]() mutable {
      serve();
      finished.store(true);
      // Each connection's thread took its buffers, its sign-in's and its requests' memory from a
      // malloc arena of its own, which keeps what was freed for the next thread to come. Once the
      // last connection has gone nobody needs it, and the host goes back to the size it had idle.
      if (live_.fetch_sub(1) == 1) (void)::malloc_trim(0);
    });
  }
  // Outside the lock: a finished thread may still be ending, and starting others need not wait.
  for (Running& r : ended) {
    if (r.thread.joinable()) r.thread.join();
  }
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
