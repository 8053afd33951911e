// One snapshot run: the copy of a database into its backup folder, checked, thinned and sent off.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "core/backup/backup_error.hpp"
#include "core/backup/backup_settings.hpp"
#include "core/backup/offsite_copies.hpp"
#include "core/db/database.hpp"
#include "core/db/fingerprint.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {

// What the last kept snapshot is known by: the fingerprint recorded with it, and the data
// version the run's watching connection read when it was taken. Fingerprints miss edits of
// texts and reals, so a change of the data version counts as a change too.
struct LastSnapshot {
  std::optional<Fingerprint> fingerprint;
  std::optional<std::int64_t> data_version;
};

namespace snapshot_outcome {
struct Unchanged {};
struct Taken {
  std::filesystem::path path;
  UploadOutcome upload;
};
struct NotKept {
  std::string message;
};
}  // namespace snapshot_outcome

struct SnapshotOutcome {
  std::variant<snapshot_outcome::Unchanged, snapshot_outcome::Taken, snapshot_outcome::NotKept> kind;
  // What the run found at its start; none when the fingerprint could not be worked out.
  std::optional<Fingerprint> fingerprint;
  std::optional<std::int64_t> data_version;
  // A line for the journal about a copy kept without its source's fingerprint.
  std::optional<std::string> note;
};

struct CopiedSnapshot {
  std::filesystem::path path;
  std::string taken_at;
  std::uint64_t bytes = 0;
  std::optional<std::string> note;
};

// Writes the copy under `unfinished_copy_path(target)` and records when, from where and the
// source's fingerprint in it; the target itself is not written. A target that exists is refused.
// The fingerprint is worked out again after the copy and recorded only when it is still `before`
// (the source's, read just before the copy; read here when not given): a commit between the copy
// and that second reading would otherwise record a fingerprint newer than the copy, and the next
// run would take the copy for the database as it is and keep no backup of the newer records.
velk::Expected<CopiedSnapshot, BackupError> copy_database(const Database& source, const std::filesystem::path& target,
                                                          std::optional<Fingerprint> before = std::nullopt);

// Reads "PRAGMA data_version" on the connection; none when it fails.
std::optional<std::int64_t> data_version(const Connection& watching);

// The local-time stamp a snapshot is named by ("20260820-170000"), read on the database's own
// connection; "00000000-000000" when SQLite's clock cannot be read. Tests give their own.
using SnapshotStampClock = std::function<std::string(const Connection&)>;
std::string local_snapshot_stamp(const Connection& db);

// One run. `watching` is a connection the caller keeps open across runs to read the data
// version; without one only the fingerprint tells a change.
velk::Expected<SnapshotOutcome, BackupError> take_snapshot(
    const std::filesystem::path& database, const BackupSettings& settings, const LastSnapshot& last,
    const Connection* watching = nullptr, const SnapshotStampClock& stamp_clock = local_snapshot_stamp);

}  // namespace velk::core::backup
