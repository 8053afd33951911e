// The per-address window of sign-in log rows, with the skipped tries counted.
#include "net/signin/sign_in_log_limit.hpp"

namespace velk::net {

LogDecision SignInLogLimit::admit(const std::string& address, MonoClock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = windows_.find(address);
  if (it == windows_.end()) {
    if (windows_.size() >= limits_.max_addresses) {
      // Closed windows hold nothing worth keeping but their skipped count; drop them first.
      std::erase_if(windows_, [&](const auto& item) { return now - item.second.started >= limits_.window; });
      if (windows_.size() >= limits_.max_addresses) windows_.erase(windows_.begin());
    }
    it = windows_.emplace(address, Window{now, 0, 0}).first;
  }
  Window& w = it->second;
  if (now - w.started >= limits_.window) {
    w.started = now;
    w.rows = 0;
  }
  if (w.rows >= limits_.rows_per_window) {
    ++w.skipped;
    return {false, 0};
  }
  ++w.rows;
  LogDecision decision{true, w.skipped};
  w.skipped = 0;
  return decision;
}

}  // namespace velk::net
