// Copies of snapshots in the off-machine store: sending a new one, confirming it, thinning them.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/backup/backup_settings.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {

namespace upload_outcome {
struct NotConfigured {
  bool operator==(const NotConfigured&) const = default;
};
struct Uploaded {
  std::string key;
  bool operator==(const Uploaded&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};
}  // namespace upload_outcome
using UploadOutcome = std::variant<upload_outcome::NotConfigured, upload_outcome::Uploaded, upload_outcome::Failed>;

// The key prefix without its trailing "/", then "/"; empty (the whole bucket) for no prefix.
std::string listing_prefix(std::string_view key_prefix);

// The stem's snapshots among the objects stored directly under the listing prefix, oldest
// first. Deeper keys and other stems are never taken for this database's copies.
std::vector<Snapshot> offsite_snapshots_of_stem(const std::vector<StoredObject>& listed, std::string_view prefix,
                                                std::string_view stem);

// Sends the snapshot, tagged with the database id, confirms it by listing, then thins the
// stem's copies by retention, deleting only copies tagged with this id or untagged. A copy of
// another database already under the same key is never written over: the upload fails in words.
UploadOutcome upload_snapshot(const BackupSettings& settings, const std::filesystem::path& snapshot,
                              std::string_view stem, std::string_view database_id);

// The stem's copies that are this database's: tagged with its id, or untagged (copies of a
// database that had no id yet). Another database with the same file name may share the bucket
// and prefix; its copies are never this one's restore points.
velk::Expected<std::vector<Snapshot>, std::string> list_offsite_snapshots(const BackupSettings& settings,
                                                                          std::string_view stem,
                                                                          std::string_view database_id);

}  // namespace velk::core::backup
