// Listing, thinning and tidying the snapshot files of a backup folder.
#include "core/backup/snapshot_files.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "core/backup/snapshot_stamp.hpp"
#include "core/db/files/carry_identity.hpp"
#include "core/value/text/utf8.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {
namespace {

constexpr std::string_view unfinished_suffix = ".unfinished";

// Each entry of the folder with its name as text; nothing for a folder that cannot be read.
template <class Visit>
void each_entry(const std::filesystem::path& folder, Visit visit) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    visit(*it, lossy_utf8(it->path().filename().native()));
  }
}

}  // namespace

std::string snapshot_file_name(std::string_view stem, std::string_view stamp) {
  return fmt::format("{}-{}.vlk", stem, stamp);
}

std::string numbered_snapshot_file_name(std::string_view stem, std::string_view stamp, unsigned number) {
  return fmt::format("{}-{}-{:02}.vlk", stem, stamp, number);
}

std::filesystem::path unfinished_copy_path(const std::filesystem::path& snapshot) {
  std::filesystem::path path = snapshot;
  path += unfinished_suffix;
  return path;
}

std::optional<std::filesystem::path> free_snapshot_name(const std::filesystem::path& folder, std::string_view stem,
                                                        std::string_view stamp) {
  for (unsigned n = 1; n <= 99; ++n) {
    const std::filesystem::path candidate =
        folder / (n == 1 ? snapshot_file_name(stem, stamp) : numbered_snapshot_file_name(stem, stamp, n));
    if (!file_is_there(candidate) && !file_is_there(unfinished_copy_path(candidate))) return candidate;
  }
  return std::nullopt;
}

std::uint64_t file_size_or_zero(const std::filesystem::path& file) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  return ec ? 0 : static_cast<std::uint64_t>(size);
}

bool file_is_there(const std::filesystem::path& file) {
  std::error_code ec;
  velk::ignore(std::filesystem::symlink_status(file, ec), "the error code it fills is what is read");
  return !ec;
}

std::vector<Snapshot> list_snapshots(const std::filesystem::path& folder, std::string_view stem) {
  const std::string prefix = std::string(stem) + "-";
  std::vector<Snapshot> found;
  each_entry(folder, [&](const std::filesystem::directory_entry& entry, const std::string& name) {
    std::error_code ec;
    const auto size = entry.file_size(ec);
    auto snapshot = snapshot_from_entry(prefix, StoreEntry{name, ec ? 0 : static_cast<std::uint64_t>(size)});
    if (!snapshot) return;
    snapshot->name = entry.path().string();
    found.push_back(std::move(*snapshot));
  });
  std::sort(found.begin(), found.end(),
            [](const Snapshot& a, const Snapshot& b) { return taken_before(a.stamp, b.stamp); });
  return found;
}

std::vector<Snapshot> retained_snapshots(const std::vector<Snapshot>& snapshots, std::uint64_t keep_recent,
                                         std::uint64_t keep_days) {
  std::set<std::size_t> kept;
  const std::size_t n = snapshots.size();
  for (std::size_t i = n - std::min<std::uint64_t>(keep_recent, n); i < n; ++i) kept.insert(i);
  // Walking from the newest, the first snapshot of each day is that day's newest. A day is a local
  // date, as the person lives it; a stamp that names no time is a day of its own text.
  std::vector<std::string> days;
  for (std::size_t i = n; i-- > 0 && days.size() < keep_days;) {
    const auto at = read_snapshot_stamp(snapshots[i].stamp);
    const std::string day = at ? fmt::format("{:04}{:02}{:02}", at->year, at->month, at->day)
                               : snapshots[i].stamp.substr(0, snapshots[i].stamp.find('-'));
    if (std::find(days.begin(), days.end(), day) != days.end()) continue;
    days.push_back(day);
    kept.insert(i);
  }
  std::vector<Snapshot> out;
  for (const std::size_t i : kept) out.push_back(snapshots[i]);
  return out;
}

std::vector<Snapshot> dropped_snapshots(const std::vector<Snapshot>& snapshots, std::uint64_t keep_recent,
                                        std::uint64_t keep_days) {
  const std::vector<Snapshot> kept = retained_snapshots(snapshots, keep_recent, keep_days);
  std::vector<Snapshot> dropped;
  for (const Snapshot& s : snapshots) {
    if (std::find(kept.begin(), kept.end(), s) == kept.end()) dropped.push_back(s);
  }
  return dropped;
}

bool snapshot_is_own(const std::filesystem::path& snapshot, std::string_view database_id) {
  if (database_id.empty()) return true;
  const auto held = db::read_file_database_id(snapshot);
  return !held || held->empty() || *held == database_id;
}

velk::Expected<std::vector<std::filesystem::path>, BackupError> prune_snapshots(const std::filesystem::path& folder,
                                                                                std::string_view stem,
                                                                                std::uint64_t keep_recent,
                                                                                std::uint64_t keep_days,
                                                                                std::string_view database_id) {
  std::vector<std::filesystem::path> removed;
  std::vector<Snapshot> own;
  for (Snapshot& s : list_snapshots(folder, stem)) {
    if (snapshot_is_own(s.name, database_id)) own.push_back(std::move(s));
  }
  for (const Snapshot& s : dropped_snapshots(own, keep_recent, keep_days)) {
    std::error_code ec;
    std::filesystem::remove(s.name, ec);
    if (ec) return std::unexpected(BackupError::io(s.name + ": " + ec.message()));
    removed.emplace_back(s.name);
  }
  return removed;
}

velk::Expected<void, std::string> copy_to_work_in(const std::filesystem::path& snapshot,
                                                  const std::filesystem::path& to, const std::filesystem::path& like) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::copy_file(snapshot, to, fs::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected(ec.message());
  // The copy took the snapshot's read-only mode; a database is written in, and one put in another's
  // place is read and written by those who could the one it replaces.
  const fs::file_status live = fs::status(like, ec);
  const fs::perms mode =
      !ec && fs::is_regular_file(live)
          ? (live.permissions() & fs::perms::all) | fs::perms::owner_read | fs::perms::owner_write
          : fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(to, mode, fs::perm_options::replace, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

void remove_unfinished_copies(const std::filesystem::path& folder, std::string_view stem) {
  const std::string prefix = std::string(stem) + "-";
  each_entry(folder, [&](const std::filesystem::directory_entry& entry, const std::string& name) {
    if (!name.starts_with(prefix) || !name.ends_with(std::string(".vlk") + std::string(unfinished_suffix))) return;
    // Only names this code writes: a snapshot name with the suffix after it.
    const std::string snapshot = name.substr(0, name.size() - unfinished_suffix.size());
    if (!snapshot_from_entry(prefix, StoreEntry{snapshot, 0})) return;
    std::error_code ignored;
    std::filesystem::remove(entry.path(), ignored);
  });
}

}  // namespace velk::core::backup
