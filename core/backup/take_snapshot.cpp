// One snapshot run and the copy it makes.
#include "core/backup/take_snapshot.hpp"

#include <exception>
#include <functional>
#include <future>

#include <sqlite3.h>

#include <fmt/format.h>

#include "core/backup/snapshot_check.hpp"
#include "core/backup/snapshot_files.hpp"
#include "core/db/sqlite/connection_setup.hpp"
#include "core/db/files/file_ops.hpp"
#include "core/db/integrity/fingerprint_json.hpp"
#include "core/db/system_tables/meta.hpp"
#include "core/db/files/open_database.hpp"
#include "core/schema/tables/table_view.hpp"
#include "core/json/path_text.hpp"
#include "core/expected.hpp"

namespace velk::core::backup {
namespace {

constexpr std::string_view no_stamp = "00000000-000000Z";

void release(std::optional<Database>& db) { db.reset(); }

// The source's fingerprint read on a connection of its own, so that it can be read while the copy
// is made. Never immutable: the live log holds commits the file does not have yet.
velk::Expected<Fingerprint, CoreError> fingerprint_on_own_connection(const std::filesystem::path& database) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(database, ignored);
  if (absolute.empty()) absolute = database;
  auto opened =
      open_connection(read_only_uri(absolute, false), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX);
  if (!opened) return std::unexpected(CoreError(opened.error()));
  if (auto done = set_up_connection(*opened); !done) return std::unexpected(done.error());
  velk::ignore(map_for_reading(*opened), "unmapped, the file is read as before, only more slowly");
  return database_fingerprint(*opened);
}

velk::Expected<CopiedSnapshot, BackupError> copy_and_record(const Database& source, const std::filesystem::path& target,
                                                            std::optional<SourceReading> before,
                                                            const ReadingBeside& beside);

}  // namespace

std::string snapshot_stamp_now(const Connection& db) {
  auto stamp = db.first_text("SELECT strftime('%Y%m%d-%H%M%SZ','now')");
  return stamp && *stamp ? **stamp : std::string(no_stamp);
}

std::optional<std::int64_t> data_version(const Connection& watching) {
  auto version = watching.first_int64("PRAGMA data_version");
  if (!version || !*version) return std::nullopt;
  return **version;
}

velk::Expected<CopiedSnapshot, BackupError> copy_database(const Database& source, const std::filesystem::path& target,
                                                          std::optional<SourceReading> before) {
  return copy_and_record(source, target, std::move(before), {});
}

velk::Expected<CopiedSnapshot, BackupError> copy_database_read_beside(const Database& source,
                                                                      const std::filesystem::path& target,
                                                                      const ReadingBeside& beside) {
  return copy_and_record(source, target, std::nullopt, beside);
}

namespace {

velk::Expected<CopiedSnapshot, BackupError> copy_and_record(const Database& source, const std::filesystem::path& target,
                                                            std::optional<SourceReading> before,
                                                            const ReadingBeside& beside) {
  if (file_is_there(target)) {
    return std::unexpected(BackupError::message(
        fmt::format("{} already exists; choose another name rather than writing over a backup", target.string())));
  }
  if (target.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected(BackupError::io(target.parent_path().string() + ": " + ec.message()));
  }
  const std::filesystem::path unfinished = unfinished_copy_path(target);
  // A failure of the copy's writing is the backups' disk's, not the database's.
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  remove_database_files(unfinished);
  if (!before && !beside) {
    if (auto read = database_fingerprint(source.connection)) before = SourceReading{std::move(*read), std::nullopt};
  }
  // The name's own bytes: SQLite hands them to the file system as they are.
  auto copied_in = source.connection.run("VACUUM INTO ?1", unfinished.native());
  // The reading beside is awaited before anything below asks whether the source moved meanwhile,
  // and before a failed copy returns, so that it never outlives the run.
  if (!before && beside) before = beside();
  if (!copied_in) return std::unexpected(BackupError::of_backup_copy(copied_in.error(), folder));
  CopiedSnapshot copied{target, {}, 0, std::nullopt, std::nullopt};
  {
    auto copy = check_database_file(unfinished);
    if (!copy) return std::unexpected(BackupError::of_backup_copy(copy.error(), folder));
    const Connection& c = copy->connection;
    // The fingerprint recorded is that of what the copy holds. The reading of the source stands for
    // it only while no other connection has committed since the data version read before it: the
    // reading and the copy then saw one state. Otherwise a commit may have landed between the copy
    // and the reading (the reading beside may even come after it), so the copy itself is read,
    // before anything of its own is written into it. A copy whose fingerprint cannot be read is
    // still a copy; it only cannot tell the next run whether anything changed, so that run takes
    // another.
    const bool untouched = before && before->data_version && data_version(source.connection) == before->data_version;
    auto fingerprint =
        untouched ? velk::Expected<Fingerprint, CoreError>(before->fingerprint) : database_fingerprint(c);
    if (fingerprint) {
      copied.fingerprint = std::move(*fingerprint);
    } else {
      copied.note =
          fmt::format("{} was copied without its fingerprint: {}", source.path.string(), fingerprint.error().text());
    }
    auto taken_at = c.first_text("SELECT datetime('now', 'localtime')");
    if (!taken_at) return std::unexpected(BackupError::of_backup_copy(taken_at.error(), folder));
    copied.taken_at = taken_at->value_or("");
    if (auto done = set_meta_value(c, "backup_taken_at", copied.taken_at); !done) {
      return std::unexpected(BackupError::of_backup_copy(done.error(), folder));
    }
    if (auto done = set_meta_value(c, "backup_source", json::path_text(source.path.native())); !done) {
      return std::unexpected(BackupError::of_backup_copy(done.error(), folder));
    }
    if (copied.fingerprint) {
      if (auto done = set_meta_value(c, "backup_source_fingerprint", json::to_text(*copied.fingerprint)); !done) {
        return std::unexpected(BackupError::of_backup_copy(done.error(), folder));
      }
    }
    // A snapshot is one standalone file: in the rollback journal's mode, every later reading of it
    // (opened read-only, which cannot tidy a log away) leaves no "-wal" or "-shm" beside it in the
    // backups folder. A database restored from it takes the log's mode again when it is opened.
    if (auto done = c.exec("PRAGMA journal_mode = DELETE"); !done) {
      return std::unexpected(BackupError::of_backup_copy(done.error(), folder));
    }
  }
  copied.bytes = file_size_or_zero(unfinished);
  return copied;
}

}  // namespace

velk::Expected<SnapshotOutcome, BackupError> take_snapshot(const std::filesystem::path& database,
                                                           const BackupSettings& settings, const LastSnapshot& last,
                                                           const Connection* watching,
                                                           const SnapshotStampClock& stamp_clock) {
  std::error_code ec;
  std::filesystem::create_directories(settings.folder, ec);
  if (ec) return std::unexpected(BackupError::io(settings.folder.string() + ": " + ec.message()));
  const std::string stem = database_stem(database);
  remove_unfinished_copies(settings.folder, stem);

  SnapshotOutcome outcome;
  // The version is read before anything else, so a commit during the run shows at the next.
  if (watching) outcome.data_version = data_version(*watching);
  auto opened = open_database_file(database, rebuild_view_at_opening);
  if (!opened) return std::unexpected(BackupError::database(opened.error()));
  std::optional<Database> db = std::move(*opened);
  leave_checkpoints_to_the_engine(db->connection);
  // The fingerprint and the copy each read every page of the file: through a mapping, where the
  // system keeps them, rather than each copied out by a read of its own.
  velk::ignore(map_for_reading(db->connection), "unmapped, the file is read as before, only more slowly");

  const std::optional<std::int64_t> version_read = data_version(db->connection);
  const bool same_version = !watching || (outcome.data_version && outcome.data_version == last.data_version);
  // Where no fingerprint could make this run find the database unchanged (none kept from the last
  // run, or a data version that moved since it), the fingerprint is read on a connection of its
  // own while the copy is made, instead of in a pass of its own before it.
  const bool copies_anyway = !last.fingerprint || (!same_version && last.data_version);
  std::future<velk::Expected<Fingerprint, CoreError>> reading_beside;
  if (copies_anyway) {
    try {
      reading_beside = std::async(std::launch::async, fingerprint_on_own_connection, database);
    } catch (const std::exception&) {
      // No thread to spare: the fingerprint is read first, as below.
    }
  }
  if (!reading_beside.valid()) {
    if (auto fingerprint = database_fingerprint(db->connection)) outcome.fingerprint = std::move(*fingerprint);
    const bool same_fingerprint = outcome.fingerprint && last.fingerprint && *outcome.fingerprint == *last.fingerprint;
    // Without a version of the last snapshot (the first run), the fingerprint alone decides.
    if (same_fingerprint && (same_version || !last.data_version)) {
      release(db);
      outcome.kind = snapshot_outcome::Unchanged{};
      return outcome;
    }
  }
  // Awaited on every road out of the copy, so the reading never outlives the run.
  const ReadingBeside await_reading = [&]() -> std::optional<SourceReading> {
    if (!reading_beside.valid()) return std::nullopt;
    auto fingerprint = reading_beside.get();
    if (!fingerprint) return std::nullopt;
    outcome.fingerprint = *fingerprint;
    return SourceReading{std::move(*fingerprint), version_read};
  };

  const std::string stamp = stamp_clock(db->connection);
  const auto candidate = free_snapshot_name(settings.folder, stem, stamp);
  if (!candidate) {
    velk::ignore(await_reading(), "no copy is made, so the reading only ends with the run");
    release(db);
    outcome.kind = snapshot_outcome::NotKept{fmt::format(
        "there are already 99 snapshots stamped {}; the backup folder is being written to far faster than it can be "
        "named",
        stamp)};
    return outcome;
  }
  auto database_id = read_database_id(db->connection);
  std::optional<SourceReading> reading;
  if (outcome.fingerprint) reading = SourceReading{*outcome.fingerprint, version_read};
  auto copied = copy_and_record(*db, *candidate, reading, reading_beside.valid() ? await_reading : ReadingBeside());
  // A copy refused before it began left the reading running.
  velk::ignore(await_reading(), "the copy's own road awaited it where it began");
  release(db);
  const std::filesystem::path unfinished = unfinished_copy_path(*candidate);
  if (!copied) {
    remove_database_files(unfinished);
    return std::unexpected(copied.error());
  }
  outcome.note = copied->note;
  // What the next run compares with is what the copy holds, which the reading may have passed.
  if (copied->fingerprint) outcome.fingerprint = copied->fingerprint;
  if (auto bad = verify_snapshot(unfinished)) {
    remove_database_files(unfinished);
    outcome.kind = snapshot_outcome::NotKept{*bad};
    return outcome;
  }
  // A finished snapshot is read-only on the disk, so that nothing opens it for writing by mistake,
  // and only a checked copy that is on the disk takes the snapshot's name.
  if (auto sealed = make_read_only(unfinished); !sealed) {
    remove_database_files(unfinished);
    return std::unexpected(BackupError::io(unfinished.string() + ": " + sealed.error()));
  }
  if (auto moved = put_in_place(unfinished, *candidate, TakingName::only_where_free); !moved) {
    remove_database_files(unfinished);
    return std::unexpected(BackupError::io(candidate->string() + ": " + moved.error()));
  }

  const std::string id = database_id && *database_id ? **database_id : std::string();
  auto pruned = prune_snapshots(settings.folder, stem, settings.keep_recent, settings.keep_days, id);
  if (!pruned) return std::unexpected(pruned.error());
  outcome.kind = snapshot_outcome::Taken{*candidate, upload_snapshot(settings, *candidate, stem, id)};
  return outcome;
}

}  // namespace velk::core::backup
