// Counting failed sign-ins per login and desk, with the map kept small by age and by count.
#include "net/signin/sign_in_throttle.hpp"

#include <algorithm>

namespace velk::net {

std::string SignInThrottle::key_of(std::string_view login) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!login.empty() && blank(login.front())) login.remove_prefix(1);
  while (!login.empty() && blank(login.back())) login.remove_suffix(1);
  std::string key(login);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// The desk's digest is of one length, so a login holding a NUL of its own still makes a key of its own.
std::string SignInThrottle::key_of(std::string_view login, std::string_view desk) {
  std::string key = key_of(login);
  key.push_back('\0');
  key.append(desk);
  return key;
}

std::chrono::seconds SignInThrottle::wait_after(std::uint32_t failures) {
  if (failures < 3) return std::chrono::seconds{0};
  const std::uint32_t exponent = std::min<std::uint32_t>(failures - 3, 16);
  return std::chrono::seconds{std::min<std::uint64_t>(std::uint64_t{1} << exponent, 30)};
}

std::optional<std::uint64_t> SignInThrottle::wait_for(std::string_view login, std::string_view desk,
                                                      MonoClock::time_point now) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key_of(login, desk));
  if (it == entries_.end() || it->second.blocked_until <= now) return std::nullopt;
  const auto left = it->second.blocked_until - now;
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(left);
  std::uint64_t seconds = static_cast<std::uint64_t>(whole.count());
  if (whole < left) ++seconds;  // round a part second up: "wait 0 seconds" would be untrue
  return std::max<std::uint64_t>(seconds, 1);
}

void SignInThrottle::forget_old(MonoClock::time_point now) {
  std::erase_if(entries_, [&](const auto& item) { return item.second.blocked_until + limits_.forget_after < now; });
  while (entries_.size() >= limits_.max_entries && !entries_.empty()) {
    auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
      return a.second.blocked_until < b.second.blocked_until;
    });
    entries_.erase(oldest);
  }
}

void SignInThrottle::note_failure(std::string_view login, std::string_view desk, MonoClock::time_point now,
                                  std::optional<ThrottledDesk> named) {
  std::lock_guard lock(mutex_);
  std::string key = key_of(login, desk);
  if (!entries_.contains(key)) forget_old(now);
  Entry& entry = entries_[std::move(key)];
  ++entry.failures;
  entry.blocked_until = now + wait_after(entry.failures);
  if (named) entry.desk = std::move(named);
}

std::optional<ThrottledDesk> SignInThrottle::named_desk(std::string_view login, std::string_view desk) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key_of(login, desk));
  if (it == entries_.end()) return std::nullopt;
  return it->second.desk;
}

void SignInThrottle::clear(std::string_view login, std::string_view desk) {
  std::lock_guard lock(mutex_);
  entries_.erase(key_of(login, desk));
}

std::size_t SignInThrottle::size() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace velk::net
