// The page hooks of the loopback bridge: server-sent events to every open event stream.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shell/window_host.hpp"

namespace velk::shell {

// "event: news\ndata: 17\n\n"; arrivals and closing carry an empty data line.
std::string page_hook_event(PageHook hook, std::uint64_t number);

// "event: chooser\ndata: <address>\n\n": the file chooser waiting at that address, or with an
// empty address none waiting any more.
std::string chooser_event(std::string_view address);

class EventHub {
 public:
  class Subscription {
   public:
    std::vector<std::string> take();  // the events waiting, oldest first

   private:
    friend class EventHub;
    std::mutex lock_;
    std::deque<std::string> waiting_;
    std::function<void()> wake_;
  };

  // `wake` is called (from any thread) whenever an event waits for the subscriber.
  std::shared_ptr<Subscription> subscribe(std::function<void()> wake);
  void unsubscribe(const std::shared_ptr<Subscription>& subscription);
  // Answers how many streams took the event; with none, nobody was told.
  std::size_t publish(const std::string& event);

 private:
  std::mutex lock_;
  std::vector<std::shared_ptr<Subscription>> subscriptions_;
};

}  // namespace velk::shell
