// Small text routines of the backups: snapshot keys, a database's snapshots.
#include "core/backup/snapshot_names.hpp"

#include <algorithm>

#include "core/backup/snapshot_stamp.hpp"

namespace velk::core::backup {

std::string object_key(std::string_view key_prefix, std::string_view file_name) {
  if (key_prefix.empty()) return std::string(file_name);
  std::string_view trimmed = key_prefix;
  while (!trimmed.empty() && trimmed.back() == '/') trimmed.remove_suffix(1);
  std::string key(trimmed);
  key += '/';
  key += file_name;
  return key;
}

std::vector<StoredSnapshot> snapshots_of_stem(const std::vector<StoreEntry>& entries, std::string_view stem) {
  const std::string prefix = std::string(stem) + "-";
  std::vector<StoredSnapshot> kept;
  for (const StoreEntry& entry : entries) {
    if (auto snapshot = snapshot_from_entry(prefix, entry)) kept.push_back(std::move(*snapshot));
  }
  std::stable_sort(kept.begin(), kept.end(),
                   [](const StoredSnapshot& a, const StoredSnapshot& b) { return taken_before(a.stamp, b.stamp); });
  return kept;
}

}  // namespace velk::core::backup
