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
#include "core/db/files/database.hpp"
#include "core/db/integrity/fingerprint.hpp"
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
  // The fingerprint recorded in the copy: that of what it holds. None when it could not be read.
  std::optional<Fingerprint> fingerprint;
};

// The source's fingerprint as read before a copy, with the source connection's "PRAGMA data_version"
// read before it when known. Only a connection that sees the others' commits (not one opened
// immutable, as a read-only opening of a file without a live log is) may give its data version.
struct SourceReading {
  Fingerprint fingerprint;
  std::optional<std::int64_t> data_version;
};

// Writes the copy under `unfinished_copy_path(target)` and records when, from where and the
// fingerprint of what it holds; the target itself is not written. A target that exists is refused.
// `before` is the source's fingerprint as read before the copy (read here when not given). When the
// source connection's data version is still the one read before that reading, no other connection
// has committed since, so the reading is the copy's and stands without a second scan; otherwise the
// copy itself is fingerprinted, since a reading older or newer than the copy would make the next run
// take the copy for the database as it is and keep no backup of the newer records.
velk::Expected<CopiedSnapshot, BackupError> copy_database(const Database& source, const std::filesystem::path& target,
                                                          std::optional<SourceReading> before = std::nullopt);

// What gives the source's reading once the copy is made, when it was read beside the copy, on a
// connection of its own while the copy was made; none when it could not be read.
using ReadingBeside = std::function<std::optional<SourceReading>()>;

// As copy_database, with the reading taken beside the copy and awaited once the copy is made, before
// anything asks whether the source moved meanwhile. It may have read the source after a commit the
// copy does not hold; the data version it carries tells.
velk::Expected<CopiedSnapshot, BackupError> copy_database_read_beside(const Database& source,
                                                                      const std::filesystem::path& target,
                                                                      const ReadingBeside& beside);

// Reads "PRAGMA data_version" on the connection; none when it fails.
std::optional<std::int64_t> data_version(const Connection& watching);

// The stamp a snapshot is named by: the instant it is taken, in UTC ("20271031-002000Z",
// `snapshot_stamp.hpp`), read from SQLite's clock on the database's own connection;
// "00000000-000000Z" when that clock cannot be read. Tests give their own (`snapshot_stamp_at`).
using SnapshotStampClock = std::function<std::string(const Connection&)>;
std::string snapshot_stamp_now(const Connection& db);

// One run. `watching` is a connection the caller keeps open across runs to read the data
// version; without one only the fingerprint tells a change.
velk::Expected<SnapshotOutcome, BackupError> take_snapshot(const std::filesystem::path& database,
                                                           const BackupSettings& settings, const LastSnapshot& last,
                                                           const Connection* watching = nullptr,
                                                           const SnapshotStampClock& stamp_clock = snapshot_stamp_now);

}  // namespace velk::core::backup
