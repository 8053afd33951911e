// The news threads of the windows.
#include "shell/news_threads.hpp"

#include <condition_variable>
#include <limits>

namespace velk::shell {

std::optional<std::uint64_t> NewsWatch::observe(std::optional<std::uint64_t> latest, bool host_gone) {
  if (!latest) {
    last_.reset();
    told_gone_ = false;
    return std::nullopt;
  }
  if (!host_gone) {
    told_gone_ = false;
  } else if (!told_gone_) {
    told_gone_ = true;
    last_ = latest;
    // The watcher's number can lag behind what the page has seen, so the nudge carries the
    // highest number there is: the page asks at once whatever it saw.
    return std::numeric_limits<std::uint64_t>::max();
  }
  const std::optional<std::uint64_t> previous = std::exchange(last_, latest);
  if (!previous || *previous == *latest) return std::nullopt;
  return latest;
}

NewsThreads::~NewsThreads() { stop_all(); }

void NewsThreads::stop_all() {
  std::map<std::string, std::jthread, std::less<>> all;
  {
    std::scoped_lock hold(lock_);
    all.swap(threads_);
  }
  // jthreads ask to stop and join as they go.
}

void NewsThreads::attach(std::string_view label, std::shared_ptr<DeskHandle> desk) {
  std::jthread thread([label = std::string(label), desk = std::move(desk), &host = host_](std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any wake;
    NewsWatch watch;
    while (!stop.stop_requested()) {
      {
        std::unique_lock hold(m);
        // Wakes at once when asked to stop, so closing a window never waits out the pause.
        if (wake.wait_for(hold, stop, pause, [] { return false; })) break;
      }
      if (stop.stop_requested()) break;
      const std::optional<std::uint64_t> latest = desk->latest_notice_number();
      if (auto n = watch.observe(latest, latest && desk->host_gone())) host.call_page_hook(label, PageHook::news, *n);
    }
  });
  std::jthread replaced;
  const bool known = windows_.find_desk(label) != nullptr;
  {
    std::scoped_lock hold(lock_);
    if (known) {
      auto [it, added] = threads_.try_emplace(std::string(label));
      replaced = std::exchange(it->second, std::move(thread));
    } else {
      replaced = std::move(thread);
    }
  }
  // The thread taken out is stopped and joined once the lock is released.
  if (replaced.joinable()) {
    replaced.request_stop();
    replaced.join();
  }
}

void NewsThreads::stop(std::string_view label) {
  std::jthread taken;
  {
    std::scoped_lock hold(lock_);
    auto it = threads_.find(label);
    if (it == threads_.end()) return;
    taken = std::move(it->second);
    threads_.erase(it);
  }
  if (taken.joinable()) {
    taken.request_stop();
    taken.join();
  }
}

bool NewsThreads::running(std::string_view label) const {
  std::scoped_lock hold(lock_);
  return threads_.contains(label);
}

}  // namespace velk::shell
