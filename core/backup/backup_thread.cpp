// The automatic-backup loop and the thread that runs it.
#include "core/backup/backup_thread.hpp"

#include <sqlite3.h>

#include <optional>

#include "core/backup/take_snapshot.hpp"
#include "core/db/files/open_database.hpp"

namespace velk::core::backup {
namespace {

// A connection that only reads the data version between runs; it never holds a transaction.
std::optional<Connection> watching_connection(const std::filesystem::path& database) {
  auto c = open_connection(database.native(), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!c) return std::nullopt;
  return std::move(*c);
}

void wait_interval(const BackupSettings& settings, const std::atomic<bool>& running, const BackupLoopHooks& hooks) {
  std::chrono::milliseconds elapsed{0};
  while (elapsed < settings.interval && running.load()) {
    const auto slice = std::min(backup_slice, settings.interval);
    if (hooks.sleep) {
      hooks.sleep(slice);
    } else {
      std::this_thread::sleep_for(slice);
    }
    elapsed += slice;
  }
}

// Counts the run in the status and swaps the fresh listing in, under the status lock.
void record_run(const velk::Expected<SnapshotOutcome, BackupError>& result, std::optional<BackupStatus>& fresh,
                LastSnapshot& last, SharedBackupStatus& status) {
  std::lock_guard held(status.lock);
  BackupStatus& s = status.status;
  if (!result) {
    s.failures += 1;
    s.last_error = backup_error_text(result.error());
    return;
  }
  if (std::holds_alternative<snapshot_outcome::NotKept>(result->kind)) {
    // The content whose copy failed its check becomes the one to compare with: copying it again
    // unchanged would fail the same way every interval, so the next try waits for a change.
    s.failures += 1;
    s.last_error = std::get<snapshot_outcome::NotKept>(result->kind).message;
    s.change_not_kept = true;
    last = LastSnapshot{result->fingerprint, result->data_version};
  } else {
    s.failures = 0;
    s.last_error.reset();
    if (const auto* taken = std::get_if<snapshot_outcome::Taken>(&result->kind)) {
      last = LastSnapshot{result->fingerprint, result->data_version};
      s.change_not_kept = false;
      const auto* failed = std::get_if<upload_outcome::Failed>(&taken->upload);
      s.remote_error = failed ? std::optional(failed->message) : std::nullopt;
    } else {
      last.data_version = result->data_version;
    }
  }
  fresh->failures = s.failures;
  fresh->last_error = s.last_error;
  fresh->change_not_kept = s.change_not_kept;
  fresh->remote_error = s.remote_error;
  s = std::move(*fresh);
}

}  // namespace

void backup_loop(const std::filesystem::path& database, const BackupSettings& settings,
                 const std::atomic<bool>& running, SharedBackupStatus& status, const BackupLoopHooks& hooks) {
  LastSnapshot last{latest_snapshot_fingerprint(database, settings), std::nullopt};
  std::optional<Connection> watching = watching_connection(database);
  while (running.load()) {
    if (!watching) watching = watching_connection(database);
    auto result = take_snapshot(database, settings, last, watching ? &*watching : nullptr);
    if (result && result->note && hooks.journal) hooks.journal(*result->note);
    // Worked out before the lock is taken: a listing of the store may take long, and readers of
    // the status wait on the lock while they hold their window's engine slot.
    std::optional<BackupStatus> fresh;
    if (result) fresh = read_backup_status(database, settings);
    record_run(result, fresh, last, status);
    wait_interval(settings, running, hooks);
  }
}

BackupThread::BackupThread(std::filesystem::path database, BackupSettings settings, BackupLoopHooks hooks)
    : running_(std::make_shared<std::atomic<bool>>(true)), status_(std::make_shared<SharedBackupStatus>()) {
  // The first status is read without the store: a store that takes the connection and never
  // answers must not hold up opening the database. The loop's first run lists it moments later.
  BackupSettings here = settings;
  here.store.reset();
  status_->status = read_backup_status(database, here);
  if (settings.store) status_->status.remote = settings.store->describe();
  thread_ = std::thread([database = std::move(database), settings = std::move(settings), hooks = std::move(hooks),
                         running = running_,
                         status = status_] { backup_loop(database, settings, *running, *status, hooks); });
}

BackupThread::~BackupThread() { stop(); }

void BackupThread::stop() {
  running_->store(false);
  if (thread_.joinable()) thread_.join();
}

BackupStatus BackupThread::status() const { return autobackup_shared_copy(*status_); }

}  // namespace velk::core::backup
