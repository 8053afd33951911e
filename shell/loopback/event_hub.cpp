// Fanning page hooks out to the event streams.
#include "shell/loopback/event_hub.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace velk::shell {

std::string page_hook_event(PageHook hook, std::uint64_t number) {
  switch (hook) {
    case PageHook::news: return fmt::format("event: news\ndata: {}\n\n", number);
    case PageHook::arrivals: return "event: arrivals\ndata: \n\n";
    case PageHook::closing: return "event: closing\ndata: \n\n";
  }
  return {};
}

std::string chooser_event(std::string_view address) { return fmt::format("event: chooser\ndata: {}\n\n", address); }

std::vector<std::string> EventHub::Subscription::take() {
  std::scoped_lock hold(lock_);
  std::vector<std::string> out(waiting_.begin(), waiting_.end());
  waiting_.clear();
  return out;
}

std::shared_ptr<EventHub::Subscription> EventHub::subscribe(std::function<void()> wake) {
  auto s = std::make_shared<Subscription>();
  s->wake_ = std::move(wake);
  std::scoped_lock hold(lock_);
  subscriptions_.push_back(s);
  return s;
}

void EventHub::unsubscribe(const std::shared_ptr<Subscription>& subscription) {
  std::scoped_lock hold(lock_);
  std::erase(subscriptions_, subscription);
}

std::size_t EventHub::publish(const std::string& event) {
  std::vector<std::shared_ptr<Subscription>> targets;
  {
    std::scoped_lock hold(lock_);
    targets = subscriptions_;
  }
  for (const auto& s : targets) {
    {
      std::scoped_lock hold(s->lock_);
      // A stream that stopped reading does not make the program hoard its events.
      if (s->waiting_.size() < 1000) s->waiting_.push_back(event);
    }
    s->wake_();
  }
  return targets.size();
}

}  // namespace velk::shell
