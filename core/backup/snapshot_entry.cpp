// One entry of an off-machine store's listing read as a snapshot of a database.
#include "core/backup/snapshot_entry.hpp"

namespace velk::core::backup {
namespace {

bool digits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// 8 digits, "-", 6 digits, and optionally "-" and 2 more digits.
bool is_stamp(std::string_view s) {
  if (s.size() != 15 && s.size() != 18) return false;
  if (!digits(s.substr(0, 8)) || s[8] != '-' || !digits(s.substr(9, 6))) return false;
  return s.size() == 15 || (s[15] == '-' && digits(s.substr(16, 2)));
}

}  // namespace

std::optional<StoredSnapshot> snapshot_from_entry(std::string_view prefix, const StoreEntry& entry) {
  constexpr std::string_view extension = ".vlk";
  std::string_view name = entry.key;
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (!name.starts_with(prefix) || name.size() < prefix.size() + extension.size() || !name.ends_with(extension)) {
    return std::nullopt;
  }
  const std::string_view stamp = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
  if (!is_stamp(stamp)) return std::nullopt;
  return StoredSnapshot{entry.key, std::string(stamp), entry.size};
}

}  // namespace velk::core::backup
