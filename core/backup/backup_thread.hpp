// The automatic-backup thread of an open database: a snapshot at once and then every interval.
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "core/backup/backup_settings.hpp"
#include "core/backup/backup_status.hpp"

namespace velk::core::backup {

struct BackupLoopHooks {
  // Waits one slice; tests make it return at once so an interval passes without waiting.
  std::function<void(std::chrono::milliseconds)> sleep;
  // Where notes about a run go (a copy kept without its fingerprint); nothing when empty.
  std::function<void(std::string_view)> journal;
};

inline constexpr std::chrono::milliseconds backup_slice{200};

// Runs snapshots until `running` turns false, keeping `status` up to date. The flag is read
// before each run and before each slice of the wait; a run in progress is finished first.
void backup_loop(const std::filesystem::path& database, const BackupSettings& settings,
                 const std::atomic<bool>& running, SharedBackupStatus& status, const BackupLoopHooks& hooks);

// Owns the thread: starting it reads the first status (without asking the store), dropping it stops
// the thread and waits.
class BackupThread {
 public:
  BackupThread(std::filesystem::path database, BackupSettings settings, BackupLoopHooks hooks = {});
  BackupThread(const BackupThread&) = delete;
  BackupThread& operator=(const BackupThread&) = delete;
  ~BackupThread();

  BackupStatus status() const;
  bool running() const { return running_->load(); }
  // Clears the flag and waits for the run in progress.
  void stop();

 private:
  std::shared_ptr<std::atomic<bool>> running_;
  std::shared_ptr<SharedBackupStatus> status_;
  std::thread thread_;
};

}  // namespace velk::core::backup
