// Sets TZ for one test and puts the old one back (tests only).
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace velk::core::testing {

// The zone every local time of the process is read in while it lives, SQLite's "localtime"
// included; the routines that read TZ only once are told of the change.
class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~TimeZone() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

}  // namespace velk::core::testing
