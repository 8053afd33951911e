// The sign-in throttle: failures counted per login and desk, each later failure blocking that pair
// for longer. A desk is told by a digest of the device token it presents, so one paired computer that
// keeps failing for a login slows only itself: the same person at another desk signs in at once.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace velk::net {

using MonoClock = std::chrono::steady_clock;

struct ThrottleLimits {
  // Past this many logins the one whose last failure is oldest makes room, so a stream of made-up
  // logins cannot grow the host's memory without end.
  std::size_t max_entries = 4096;
  // An entry whose block ended this long ago is forgotten, as if the login had never failed.
  std::chrono::seconds forget_after{3600};
};

// The paired computer a login's failures came from, as the host's sign-in log names it.
struct ThrottledDesk {
  std::int64_t device_id = 0;
  std::string device_name;
};

class SignInThrottle {
 public:
  explicit SignInThrottle(ThrottleLimits limits = {}) : limits_(limits) {}

  // The whole seconds still to wait (at least 1), or none when the login may try now from `desk`.
  std::optional<std::uint64_t> wait_for(std::string_view login, std::string_view desk, MonoClock::time_point now);
  void note_failure(std::string_view login, std::string_view desk, MonoClock::time_point now,
                    std::optional<ThrottledDesk> named = std::nullopt);
  // The computer whose failures the pair's count holds, where the failure named one.
  std::optional<ThrottledDesk> named_desk(std::string_view login, std::string_view desk);
  void clear(std::string_view login, std::string_view desk);
  std::size_t size();

  // The account look-up ignores letter case and outer blanks, so the throttle must too: "Clerk"
  // and " clerk" are the same account and share one count.
  static std::string key_of(std::string_view login);
  static std::string key_of(std::string_view login, std::string_view desk);
  // 0 s for the 1st and 2nd failure, then 1, 2, 4, ... capped at 30 s.
  static std::chrono::seconds wait_after(std::uint32_t failures);

 private:
  struct Entry {
    std::uint32_t failures = 0;
    MonoClock::time_point blocked_until;
    std::optional<ThrottledDesk> desk;
  };
  void forget_old(MonoClock::time_point now);

  ThrottleLimits limits_;
  std::mutex mutex_;
  std::unordered_map<std::string, Entry> entries_;
};

}  // namespace velk::net
