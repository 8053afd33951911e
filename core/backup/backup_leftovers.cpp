// What a backup or restore run that was killed part-way leaves beside a database and in its
// backups folder.
#include "core/backup/backup_leftovers.hpp"

#include <string>
#include <string_view>
#include <system_error>

#include "core/backup/backup_settings.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/snapshot_entry.hpp"

namespace velk::core::backup {
namespace {

bool remove_plain_file(const std::filesystem::path& file, std::vector<std::filesystem::path>& removed) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) return false;
  if (!std::filesystem::remove(file, ec)) return false;
  removed.push_back(file);
  return true;
}

// "<stem>-<stamp>.vlk.unfinished" followed by one SQLite side file ending.
bool is_unfinished_side_file(const std::string& name, const std::string& prefix) {
  constexpr std::string_view unfinished = ".vlk.unfinished";
  for (std::string_view side : {"-journal", "-wal", "-shm"}) {
    if (!name.ends_with(side)) continue;
    const std::string copy = name.substr(0, name.size() - side.size());
    if (!copy.ends_with(unfinished) || !copy.starts_with(prefix)) return false;
    const std::string snapshot = copy.substr(0, copy.size() - (unfinished.size() - 4));
    return snapshot_from_entry(prefix, StoreEntry{snapshot, 0}).has_value();
  }
  return false;
}

}  // namespace

std::vector<std::filesystem::path> remove_backup_leftovers(const std::filesystem::path& database,
                                                           const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> removed;
  std::error_code ec;
  // The marker is written last, after the copy is on the disk, so one that does not read was cut
  // by a kill while it was written: that staging never finished, and nothing will finish it.
  if (!read_restore_marker(database)) {
    if (remove_plain_file(pending_copy_path(database), removed))
      remove_plain_file(restore_marker_path(database), removed);
  }
  const std::string prefix = database_stem(database) + "-";
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return removed;
  for (std::size_t seen = 0; it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
    if (ec) break;
    const std::string name = it->path().filename().string();
    if (is_unfinished_side_file(name, prefix)) remove_plain_file(it->path(), removed);
  }
  return removed;
}

}  // namespace velk::core::backup
