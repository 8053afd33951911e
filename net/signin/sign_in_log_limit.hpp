// How many sign-in log rows one peer address may cause, so a flood of tries cannot fill the file.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velk::net {

using MonoClock = std::chrono::steady_clock;

struct LogLimits {
  std::uint32_t rows_per_window = 30;
  std::chrono::seconds window{60};
  std::size_t max_addresses = 1024;
};

struct LogDecision {
  bool write = true;
  // The tries of this address that were not logged since its last row; told beside the next row.
  std::uint64_t skipped_before = 0;
};

class SignInLogLimit {
 public:
  explicit SignInLogLimit(LogLimits limits = {}) : limits_(limits) {}
  // Counts one try of `address` ("" when the address is unknown) and says whether to log it.
  LogDecision admit(const std::string& address, MonoClock::time_point now);

 private:
  struct Window {
    MonoClock::time_point started;
    std::uint32_t rows = 0;
    std::uint64_t skipped = 0;
  };
  LogLimits limits_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace velk::net
