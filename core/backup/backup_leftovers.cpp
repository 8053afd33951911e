// What a backup or restore run that was killed part-way leaves beside a database and in its
// backups folder.
#include "core/backup/backup_leftovers.hpp"

#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "core/backup/backup_settings.hpp"
#include "core/backup/restore_marker.hpp"
#include "core/backup/snapshot_entry.hpp"
#include "core/backup/snapshot_files.hpp"

namespace velk::core::backup {
namespace {

bool remove_plain_file(const std::filesystem::path& file, std::vector<std::filesystem::path>& removed) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) return false;
  if (!std::filesystem::remove(file, ec)) return false;
  removed.push_back(file);
  return true;
}

// The unfinished copy a name of the folder is, or is a SQLite side file of: "<stem>-<stamp>.vlk.unfinished"
// with none or one of "-journal", "-wal" and "-shm" after it; none for any other name.
std::optional<std::string> unfinished_copy_named(const std::string& name, const std::string& prefix) {
  constexpr std::string_view unfinished = ".vlk.unfinished";
  std::string copy = name;
  for (std::string_view side : {"-journal", "-wal", "-shm"}) {
    if (copy.ends_with(side)) {
      copy.resize(copy.size() - side.size());
      break;
    }
  }
  if (!copy.ends_with(unfinished) || !copy.starts_with(prefix)) return std::nullopt;
  const std::string snapshot = copy.substr(0, copy.size() - (unfinished.size() - 4));
  if (!snapshot_from_entry(prefix, StoreEntry{snapshot, 0})) return std::nullopt;
  return copy;
}

}  // namespace

std::vector<std::filesystem::path> remove_backup_leftovers(const std::filesystem::path& database,
                                                           const std::filesystem::path& folder,
                                                           std::string_view database_id) {
  std::vector<std::filesystem::path> removed;
  std::error_code ec;
  // The marker is written last, after the copy is on the disk, so one that does not read was cut
  // by a kill while it was written: that staging never finished, and nothing will finish it.
  if (!read_restore_marker(database)) {
    if (remove_plain_file(pending_copy_path(database), removed))
      remove_plain_file(restore_marker_path(database), removed);
  }
  const std::string prefix = database_stem(database) + "-";
  std::set<std::string> unfinished;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return removed;
  for (std::size_t seen = 0; it != std::filesystem::directory_iterator() && seen < 100000; it.increment(ec), ++seen) {
    if (ec) break;
    if (auto copy = unfinished_copy_named(it->path().filename().string(), prefix)) unfinished.insert(*copy);
  }
  // With the database claimed no run of ours is copying it, at whatever moment the last one was
  // killed: every unfinished copy of it goes, with its side files. One that holds another
  // database's id is that database's (a file of the same stem beside this one, open in a window of
  // its own), and may be in the making. Its side files are named once its id is read, since reading
  // the id of a copy left with a log beside it makes a shared memory there.
  for (const std::string& copy : unfinished) {
    if (!snapshot_is_own(folder / copy, database_id)) continue;
    for (std::string_view side : {"-journal", "-wal", "-shm", ""}) {
      std::filesystem::path file = folder / copy;
      file += std::string(side);
      remove_plain_file(file, removed);
    }
  }
  return removed;
}

}  // namespace velk::core::backup
