// Reading the local-time stamp of a snapshot's name.
#include "core/backup/snapshot_stamp.hpp"

#include <algorithm>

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

}  // namespace

bool is_snapshot_stamp(std::string_view stamp) {
  if (stamp.size() != 15 && stamp.size() != 18) return false;
  if (!all_digits(stamp.substr(0, 8)) || stamp[8] != '-' || !all_digits(stamp.substr(9, 6))) return false;
  if (stamp.size() == 15) return true;
  if (stamp[15] != '-' || !all_digits(stamp.substr(16, 2))) return false;
  std::uint32_t suffix = number(stamp.substr(16, 2));
  return suffix >= 2 && suffix <= 99;
}

std::optional<SnapshotStamp> read_snapshot_stamp(std::string_view stamp) {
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

}  // namespace velk::core::backup
