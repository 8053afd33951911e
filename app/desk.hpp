// One window's desk: the database it works in (engine slot, open record, own database), where the
// recent list lies and what it was told at start; and the road of its engine requests.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/backup_records.hpp"
#include "app/diagnostics_report.hpp"
#include "app/journal.hpp"
#include "app/local_user.hpp"
#include "app/open_in_window.hpp"
#include "app/recent_file.hpp"
#include "app/sharing/sharing_slot.hpp"
#include "core/access/caller.hpp"
#include "core/protocol/command.hpp"
#include "import/records/import_answers.hpp"
#include "import/words/import_error.hpp"

namespace velk::app {

class Desk;

// What every desk of one run shares: who opens files, the engine's maker, where journal and
// error lines go, and the one recent-list file lock.
struct DeskServices {
  ClaimIdentity identity;
  EngineFactory make_engine;
  JournalNote journal;
  JournalNote error_line;  // a line for standard error, "Velkora: " already in front
  RecentFile recent;
  // Starts sharing the database a desk has just opened: the address it shares at, or the sharing
  // error's text. Without it, sharing cannot start in this program.
  std::function<std::expected<std::string, std::string>(Desk&)> start_sharing;
  // Starts a database's automatic backups when a window opens it; without it none run.
  BackupStarter start_backups;
};

// The caller every request of a window of this computer carries: the local user, id 1, full rights.
core::Caller local_caller();

// Two paths name one database file: their canonical forms are equal, or, when either cannot be
// made canonical (no such file yet), the paths as given are.
bool same_database_path(const std::filesystem::path& a, const std::filesystem::path& b);

class Desk {
 public:
  Desk(core::Caller caller, std::shared_ptr<DeskServices> services, std::optional<std::filesystem::path> recent_path);
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Runs one request on the database open here: "no database is open" (no journal line) with
  // nothing open; a refusal is journalled as "refused: " and its text. A rename, a database
  // answer and database_renamed notices keep the desk's display name up to date.
  core::Answer run_window_command(const core::Command& command);
  void note_display_name(const std::string& name);
  // None with nothing open.
  std::optional<std::uint64_t> latest_notice_number();

  // Puts the database into this window in place of what it had: the same file reopens (so a
  // staged restore takes effect); a failure of another file leaves the window as it was.
  std::expected<OpenReport, WindowError> open(const OpenRequest& request);
  // Refuses a path where anything exists, and a name of white space, then creates and opens.
  std::expected<OpenReport, WindowError> create(const std::filesystem::path& path, std::string_view display_name);

  // The open record with the display name read afresh; none with nothing open.
  std::optional<OpenReport> open_report();
  void refresh_display_name();
  std::optional<std::string> database_id();
  // What the diagnostics report tells of this window: the file, its size, format and tables.
  DeskView diagnostics_view();
  bool holds_database(const std::filesystem::path& path);
  bool has_database_open();
  std::optional<std::filesystem::path> own_database();

  void record_data_folder(const std::filesystem::path& folder);  // recent.json lies there
  std::optional<std::filesystem::path> recent_path();
  std::vector<RecentDatabase> recent_databases();
  std::vector<RecentDatabase> recent_databases_for_links();
  std::expected<void, WindowError> forget_recent(const std::string& path);

  // The backup and restore steps, each under the engine-slot lock for the whole step, so the
  // database cannot be closed or replaced while they work on it. Nothing open: "no database is
  // open"; the backup status is none while no backup thread runs.
  std::expected<std::optional<BackupStatus>, WindowError> backup_status();
  std::expected<RestorePoints, WindowError> restore_points();
  std::expected<StagedRestore, WindowError> examine_restore_point(std::string_view stamp);
  std::expected<PendingRestore, WindowError> stage_restore(std::string_view stamp);
  std::expected<void, WindowError> cancel_restore();

  // Sharing the database open here: refused while nothing is open; the steps write the journal's
  // "sharing started" and "sharing stopped" lines.
  std::expected<SharingStatus, SharingError> start_sharing();
  SharingStatus stop_sharing();
  SharingStatus sharing_status();
  std::expected<SharingStatus, SharingError> begin_pairing();
  std::expected<SharingStatus, SharingError> cancel_pairing();
  std::vector<DeskListing> connected_desks();
  std::optional<std::uint16_t> sharing_port();
  // The import check and run, under the engine-slot lock for the whole of it, through the engine
  // of the database open here. A failure is journalled as "import check of <file> failed: ...".
  import::ImportResult<import::ImportCheck> check_import(const std::filesystem::path& path,
                                                         const import::ReadOptions& options,
                                                         const import::ImportPlan& plan);
  import::ImportResult<import::ImportOutcome> run_import(const std::filesystem::path& path,
                                                         const import::ReadOptions& options,
                                                         const import::ImportPlan& plan);

  std::optional<StartNotice> start_notice();
  void set_start_notice(std::optional<StartNotice> notice);

  const std::shared_ptr<DeskServices>& services() const { return services_; }
  const core::Caller& caller() const { return caller_; }

 private:
  void journal(std::string_view line) const;
  void note_in_recent_list(const OpenReport& report);
  // Starts sharing when the database just opened asks for it; nothing when it does not ask.
  std::optional<SharedAtOpen> share_at_open();

  const core::Caller caller_;
  std::shared_ptr<DeskServices> services_;
  std::mutex slot_lock_;
  std::optional<LocalDatabase> slot_;  // nothing open while empty
  // Declared after the engine slot so the host stops before the engine it serves is let go of.
  SharingSlot sharing_;
  std::mutex database_lock_;
  std::optional<OpenReport> database_;
  std::mutex own_lock_;
  std::optional<std::filesystem::path> own_database_;
  std::mutex recent_lock_;
  std::optional<std::filesystem::path> recent_path_;
  std::mutex notice_lock_;
  std::optional<StartNotice> start_notice_;
};

}  // namespace velk::app
