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

// Sends the snapshot, tagged with the database id and the settings' computer, confirms it by
// listing, then thins this database's own copies of the stem by retention. A copy that is not
// provably this database's is never written over (the upload fails in words) nor thinned.
UploadOutcome upload_snapshot(const BackupSettings& settings, const std::filesystem::path& snapshot,
                              std::string_view stem, std::string_view database_id);

// A copy of the stem in the store with what its upload tagged it with.
struct StoreCopy {
  Snapshot snapshot;
  CopyTags tags;
};

// The stem's copies in the store, oldest first, told apart: this database's own, and the others
// of the same file name (a lost computer's, a database made again with the same name).
struct StoreCopies {
  std::vector<StoreCopy> own;
  std::vector<StoreCopy> others;
};

// Whose a copy is. Tagged: the tag decides. Untagged (sent before copies were tagged): this
// database's when it has no id itself (nothing tells them apart), or when its backups folder holds
// the same snapshot, by name and size, carrying its id; any other is kept apart, as nothing shows
// it is this one's and restoring it as such could put another database's records into this one.
bool copy_is_own(const CopyTags& tags, const Snapshot& copy, std::string_view database_id,
                 const std::filesystem::path& backup_folder);

// The stem's copies in the store, read with their tags and sorted by whose they are.
velk::Expected<StoreCopies, std::string> sort_offsite_copies(const BackupSettings& settings, std::string_view stem,
                                                             std::string_view database_id);

// The stem's copies that are this database's (`sort_offsite_copies`' own). Another database
// with the same file name may share the bucket and prefix; its copies are never this one's
// restore points, and are listed apart (`other_copies`).
velk::Expected<std::vector<Snapshot>, std::string> list_offsite_snapshots(const BackupSettings& settings,
                                                                          std::string_view stem,
                                                                          std::string_view database_id);

// A tag's text as it may travel in a header and be shown: printable ASCII, trimmed, at most 100
// characters; none when nothing is left.
std::optional<std::string> tag_text(std::string_view text);

}  // namespace velk::core::backup
