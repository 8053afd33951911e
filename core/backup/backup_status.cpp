// Working out a database's backup status.
#include "core/backup/backup_status.hpp"

#include <sys/stat.h>

#include "core/backup/offsite_copies.hpp"
#include "core/backup/restore_points.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/db/integrity/fingerprint_json.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/open_database.hpp"

namespace velk::core::backup {
namespace {

std::optional<dev_t> device_of(std::filesystem::path path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (!ec) path = absolute;
  for (;;) {
    struct stat info{};
    if (::stat(path.c_str(), &info) == 0) return info.st_dev;
    if (!path.has_relative_path()) return std::nullopt;
    path = path.parent_path();
  }
}

void count_replaced_copies(const std::filesystem::path& database, BackupStatus& status) {
  if (!database.has_filename() || database.parent_path().empty()) return;
  // Compared as bytes: a name that is not UTF-8 must not take in its twin's copies.
  const std::string prefix = database.filename().native() + ".replaced-";
  std::error_code ec;
  std::filesystem::directory_iterator it(database.parent_path(), ec);
  if (ec) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return;
    const std::string name = it->path().filename().native();
    if (!name.starts_with(prefix) || name.size() < prefix.size() + 4 || !name.ends_with(".vlk")) continue;
    std::error_code size_ec;
    const auto size = it->file_size(size_ec);
    status.replaced_copies += 1;
    status.replaced_bytes += size_ec ? 0 : size;
    std::string between = name.substr(prefix.size(), name.size() - prefix.size() - 4);
    if (!status.oldest_replaced || between < *status.oldest_replaced) status.oldest_replaced = std::move(between);
  }
}

// The stem's snapshots in the folder that are this database's, oldest first.
std::vector<Snapshot> own_snapshots(const std::filesystem::path& folder, std::string_view stem,
                                    std::string_view database_id) {
  std::vector<Snapshot> own;
  for (Snapshot& s : list_snapshots(folder, stem)) {
    if (snapshot_is_own(s.name, database_id)) own.push_back(std::move(s));
  }
  return own;
}

}  // namespace

bool same_device(const std::filesystem::path& a, const std::filesystem::path& b) {
  const auto first = device_of(a);
  const auto second = device_of(b);
  return first && second && *first == *second;
}

BackupStatus read_backup_status(const std::filesystem::path& database, const BackupSettings& settings) {
  BackupStatus status;
  // Only this database's own count, here as in the store: a backups folder carried across from
  // another computer may hold another database's snapshots beside them.
  const std::string id = live_database_id(database);
  const std::vector<Snapshot> local = own_snapshots(settings.folder, database_stem(database), id);
  status.snapshots = local.size();
  if (!local.empty()) status.latest = local.back().stamp;
  for (const Snapshot& s : local) status.total_bytes += s.size;
  if (settings.store) {
    status.remote = settings.store->describe();
    auto own = list_offsite_snapshots(settings, database_stem(database), id);
    // A store that refuses or does not answer is said as such, never counted as holding nothing.
    if (own) {
      status.remote_snapshots = own->size();
      status.remote_listed = true;
    } else {
      status.remote_listing_error = own.error();
    }
  }
  count_replaced_copies(database, status);
  const std::filesystem::path database_folder =
      database.has_parent_path() ? database.parent_path() : std::filesystem::path(".");
  // On this system every absolute path starts at the same root, so the paths' first components
  // would call a stick or a second drive mounted anywhere "the same disk"; the devices that hold
  // the two folders are what a failed drive takes down together.
  status.same_disk_as_database = same_device(database_folder, settings.folder);
  return status;
}

std::optional<Fingerprint> latest_snapshot_fingerprint(const std::filesystem::path& database,
                                                       const BackupSettings& settings) {
  const std::vector<Snapshot> local =
      own_snapshots(settings.folder, database_stem(database), live_database_id(database));
  if (local.empty()) return std::nullopt;
  auto db = open_read_only(local.back().name);
  if (!db) return std::nullopt;
  auto text = meta_value(db->connection, "backup_source_fingerprint");
  if (!text || !*text) return std::nullopt;
  auto fingerprint = json::from_text<Fingerprint>(**text);
  if (!fingerprint) return std::nullopt;
  return std::move(*fingerprint);
}

BackupStatus autobackup_shared_copy(const SharedBackupStatus& shared) {
  std::lock_guard held(shared.lock);
  return shared.status;
}

}  // namespace velk::core::backup
