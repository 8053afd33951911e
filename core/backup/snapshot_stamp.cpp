// Reading and writing the stamp of a snapshot's name.
#include "core/backup/snapshot_stamp.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <tuple>

namespace velk::core::backup {
namespace {

bool all_digits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint32_t number(std::string_view digits) {
  std::uint32_t n = 0;
  for (char c : digits) n = n * 10 + static_cast<std::uint32_t>(c - '0');
  return n;
}

bool in_utc(std::string_view stamp) { return stamp.size() > 15 && stamp[15] == 'Z'; }

// The parts of the first 15 characters as named, with no offset; none when one lies out of range.
std::optional<SnapshotStamp> named_parts(std::string_view stamp) {
  if (!is_snapshot_stamp(stamp)) return std::nullopt;
  SnapshotStamp at{static_cast<std::int32_t>(number(stamp.substr(0, 4))),
                   number(stamp.substr(4, 2)),
                   number(stamp.substr(6, 2)),
                   number(stamp.substr(9, 2)),
                   number(stamp.substr(11, 2)),
                   number(stamp.substr(13, 2))};
  bool in_range = at.month >= 1 && at.month <= 12 && at.day >= 1 && at.day <= 31 && at.hour <= 23 && at.minute <= 59 &&
                  at.second <= 59;
  if (!in_range) return std::nullopt;
  return at;
}

std::tm as_tm(const SnapshotStamp& at) {
  std::tm tm{};
  tm.tm_year = at.year - 1900;
  tm.tm_mon = static_cast<int>(at.month) - 1;
  tm.tm_mday = static_cast<int>(at.day);
  tm.tm_hour = static_cast<int>(at.hour);
  tm.tm_min = static_cast<int>(at.minute);
  tm.tm_sec = static_cast<int>(at.second);
  return tm;
}

// The named time read as local, with the offset the system gives it.
std::optional<std::pair<std::int64_t, std::int32_t>> local_instant(const SnapshotStamp& at) {
  std::tm tm = as_tm(at);
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  if (t == static_cast<std::time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31)) {
    return std::nullopt;
  }
  return std::pair{static_cast<std::int64_t>(t), static_cast<std::int32_t>(tm.tm_gmtoff / 60)};
}

std::uint32_t repeat_number(std::string_view stamp) {
  const std::size_t at = in_utc(stamp) ? 16 : 15;
  return stamp.size() > at ? number(stamp.substr(at + 1, 2)) : 1;
}

// Where a stamp sorts: its instant, and for one whose parts lie out of range (a name this program
// never wrote, "00000000-000000" among them) the instant its digits carry over to, so that such
// names still sort among the others as their digits say.
std::optional<std::int64_t> ordering_instant(std::string_view stamp) {
  if (!is_snapshot_stamp(stamp)) return std::nullopt;
  std::tm tm{};
  tm.tm_year = static_cast<int>(number(stamp.substr(0, 4))) - 1900;
  tm.tm_mon = static_cast<int>(number(stamp.substr(4, 2))) - 1;
  tm.tm_mday = static_cast<int>(number(stamp.substr(6, 2)));
  tm.tm_hour = static_cast<int>(number(stamp.substr(9, 2)));
  tm.tm_min = static_cast<int>(number(stamp.substr(11, 2)));
  tm.tm_sec = static_cast<int>(number(stamp.substr(13, 2)));
  if (in_utc(stamp)) return static_cast<std::int64_t>(timegm(&tm));
  tm.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&tm));
}

}  // namespace

bool is_snapshot_stamp(std::string_view stamp) {
  if (stamp.size() < 15) return false;
  if (!all_digits(stamp.substr(0, 8)) || stamp[8] != '-' || !all_digits(stamp.substr(9, 6))) return false;
  std::string_view rest = stamp.substr(15);
  if (rest.starts_with('Z')) rest.remove_prefix(1);
  if (rest.empty()) return true;
  if (rest.size() != 3 || rest[0] != '-' || !all_digits(rest.substr(1))) return false;
  const std::uint32_t suffix = number(rest.substr(1));
  return suffix >= 2 && suffix <= 99;
}

std::optional<std::int64_t> snapshot_instant(std::string_view stamp) {
  const auto at = named_parts(stamp);
  if (!at) return std::nullopt;
  if (in_utc(stamp)) {
    std::tm tm = as_tm(*at);
    return static_cast<std::int64_t>(timegm(&tm));
  }
  const auto local = local_instant(*at);
  if (!local) return std::nullopt;
  return local->first;
}

std::optional<SnapshotStamp> read_snapshot_stamp(std::string_view stamp) {
  auto at = named_parts(stamp);
  if (!at) return std::nullopt;
  if (in_utc(stamp)) {
    std::tm tm = as_tm(*at);
    return local_time_at(static_cast<std::int64_t>(timegm(&tm)));
  }
  const auto local = local_instant(*at);
  if (!local) return std::nullopt;
  at->offset_minutes = local->second;
  return at;
}

std::string snapshot_stamp_at(std::int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return "00000000-000000Z";
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}Z", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min, tm.tm_sec);
}

SnapshotStamp local_time_at(std::int64_t unix_seconds) {
  const auto t = static_cast<std::time_t>(unix_seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return {};
  return SnapshotStamp{tm.tm_year + 1900,
                       static_cast<std::uint32_t>(tm.tm_mon + 1),
                       static_cast<std::uint32_t>(tm.tm_mday),
                       static_cast<std::uint32_t>(tm.tm_hour),
                       static_cast<std::uint32_t>(tm.tm_min),
                       static_cast<std::uint32_t>(std::min(tm.tm_sec, 59)),
                       static_cast<std::int32_t>(tm.tm_gmtoff / 60)};
}

bool taken_before(std::string_view a, std::string_view b) {
  const auto key = [](std::string_view s) {
    const auto instant = ordering_instant(s);
    return std::tuple{instant.has_value(), instant.value_or(0), repeat_number(s), s};
  };
  return key(a) < key(b);
}

}  // namespace velk::core::backup
