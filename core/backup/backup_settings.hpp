// The settings of one open database's backups and the interface of the off-machine store.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/backup/snapshot_entry.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {

using StoredObject = StoreEntry;

// What an upload tags its object with besides the key: the database the copy belongs to and the
// computer it was sent from. Either may be missing: copies sent before tags were kept carry
// neither, and the computer's name was added later still.
struct CopyTags {
  std::optional<std::string> database_id;
  std::optional<std::string> computer;
  bool operator==(const CopyTags&) const = default;
};

// Object storage off this machine. Built once and never changed, so several threads may call
// it at once; every call blocks until it is done, retries included. Failures are texts the
// callers show and never parse; no call gives out the credentials.
class OffsiteStore {
 public:
  virtual ~OffsiteStore() = default;
  // Names the bucket and where it is; sends nothing.
  virtual std::string describe() const = 0;
  // Stores the file under the key with the tags it has (a tag that is missing or empty is not sent).
  virtual velk::Expected<void, std::string> upload(const std::string& key, const std::filesystem::path& file,
                                                   const CopyTags& tags) const = 0;
  // Fetches the object to `destination`, a copy of a snapshot: read-only, as the snapshot is, and
  // only ever whole under that name, before and after a power cut.
  virtual velk::Expected<void, std::string> download(const std::string& key,
                                                     const std::filesystem::path& destination) const = 0;
  // Every object whose key begins with the prefix, in key order.
  virtual velk::Expected<std::vector<StoredObject>, std::string> list(const std::string& prefix) const = 0;
  // An object that is not there counts as removed.
  virtual velk::Expected<void, std::string> remove(const std::string& key) const = 0;
  // The tags an upload gave the object; none of them for an untagged object.
  virtual velk::Expected<CopyTags, std::string> tags_of(const std::string& key) const = 0;
};

struct BackupSettings {
  std::filesystem::path folder;  // "<stem> Backups" beside the database file
  std::string key_prefix;        // of the off-machine copies; empty unless offsite.json gives one
  std::chrono::milliseconds interval{900'000};
  std::uint64_t keep_recent = 96;
  std::uint64_t keep_days = 14;
  std::shared_ptr<const OffsiteStore> store;  // none: nothing is kept off this machine
  std::string computer;                       // the name uploads tag their copies with: this computer's
};

// The file name without its extension; "database" when the path has none.
std::string database_stem(const std::filesystem::path& database);

// The folder holding the database file ("." when none) joined with "<stem> Backups".
std::filesystem::path backup_folder_for(const std::filesystem::path& database);

// The settings a window opening the file starts with: its folder, no prefix, no store and this
// computer's name.
BackupSettings default_backup_settings(const std::filesystem::path& database);

// Whether the file is one of the copies a database keeps in its backups folder: directly inside a
// "<stem> Backups" folder and named "<stem>-<stamp>.vlk" (or "<stem>-fetched-<stamp>.vlk"). Such a
// file is a restore point: opened, it is looked at or restored from, never worked in.
bool is_backup_copy(const std::filesystem::path& file);

}  // namespace velk::core::backup
