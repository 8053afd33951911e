// One entry of an off-machine store's listing read as a snapshot of a database.
#include "core/backup/snapshot_entry.hpp"

#include "core/backup/snapshot_stamp.hpp"

namespace velk::core::backup {

std::optional<StoredSnapshot> snapshot_from_entry(std::string_view prefix, const StoreEntry& entry) {
  constexpr std::string_view extension = ".vlk";
  std::string_view name = entry.key;
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  if (!name.starts_with(prefix) || name.size() < prefix.size() + extension.size() || !name.ends_with(extension)) {
    return std::nullopt;
  }
  const std::string_view stamp = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
  if (!is_snapshot_stamp(stamp)) return std::nullopt;
  return StoredSnapshot{entry.key, std::string(stamp), entry.size};
}

}  // namespace velk::core::backup
