// One window's desk: the database it works in (engine slot, open record, own database), where the
// recent list lies and what it was told at start; and the road of its engine requests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/app_data/backup_answers.hpp"
#include "app/desk/diagnostics_report.hpp"
#include "app/journal.hpp"
#include "app/local_user.hpp"
#include "app/opening/open_in_window.hpp"
#include "app/app_data/recent_file.hpp"
#include "app/sharing/host_connection.hpp"
#include "app/sharing/remembered_pairings.hpp"
#include "app/sharing/sharing_slot.hpp"
#include "core/access/caller.hpp"
#include "core/expected.hpp"
#include "core/protocol/command.hpp"
#include "import/records/import_answers.hpp"
#include "import/words/import_error.hpp"
#include "net/host/host_state.hpp"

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
  std::function<velk::Expected<std::string, std::string>(Desk&)> start_sharing;
  // Starts a database's automatic backups when a window opens it; without it none run.
  BackupStarter start_backups;
  // The pairings this computer remembers, one list for every window of the run.
  std::shared_ptr<RememberedPairings> pairings = std::make_shared<RememberedPairings>();
  // How long a desk waits for a host.
  net::DeskTimeouts host_timeouts;
  // The limits a host started here runs with (its journal is this program's); tests hold a
  // request in them.
  net::HostSettings host_settings;
  // Announcing shared databases and finding them; none: nothing is announced or found.
  std::shared_ptr<net::Discovery> discovery;
  std::shared_ptr<TakenInstanceNames> instance_names = std::make_shared<TakenInstanceNames>();
  std::chrono::milliseconds browse_time{2000};
};

// What a window's requests go to: nothing, a database open here, or a host's connection.
using EngineSlot = std::variant<std::monostate, LocalDatabase, std::unique_ptr<HostConnection>>;

// The caller every request of a window of this computer carries: the local user, id 1, full rights.
core::access::Caller local_caller();

// Two paths name one database file: their canonical forms are equal, or, when either cannot be
// made canonical (no such file yet), the paths as given are.
bool same_database_path(const std::filesystem::path& a, const std::filesystem::path& b);

class Desk {
 public:
  Desk(core::access::Caller caller, std::shared_ptr<DeskServices> services,
       std::optional<std::filesystem::path> recent_path);
  Desk(const Desk&) = delete;
  Desk& operator=(const Desk&) = delete;

  // Runs one request on the database open here: "no database is open" (no journal line) with
  // nothing open; a refusal is journalled as "refused: " and its text. A rename, a database
  // answer and database_renamed notices keep the desk's display name up to date.
  core::engine::Answer run_window_command(const core::protocol::Command& command);
  void note_display_name(const std::string& name);
  // None with nothing open.
  std::optional<std::uint64_t> latest_notice_number();
  // True while the window works in a host whose news connection has ended: the host stopped
  // sharing, closed the database, or the network dropped.
  bool host_gone();

  // Puts the database into this window in place of what it had: the same file reopens (so a
  // staged restore takes effect); a failure of another file leaves the window as it was.
  velk::Expected<OpenReport, WindowError> open(const OpenRequest& request);
  // Refuses a path where anything exists, and a name of white space, then creates and opens.
  velk::Expected<OpenReport, WindowError> create(const std::filesystem::path& path, std::string_view display_name);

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
  velk::Expected<void, WindowError> forget_recent(const std::string& path);

  // The backup and restore steps, each under the engine-slot lock for the whole step, so the
  // database cannot be closed or replaced while they work on it. Nothing open: "no database is
  // open"; the backup status is none while no backup thread runs.
  velk::Expected<std::optional<BackupStatus>, WindowError> backup_status();
  // The points on this computer; the store's copies come apart, from offsite_restore_points.
  velk::Expected<RestorePoints, WindowError> restore_points();
  velk::Expected<RestorePoints, WindowError> offsite_restore_points();
  velk::Expected<StagedRestore, WindowError> examine_restore_point(std::string_view stamp);
  velk::Expected<PendingRestore, WindowError> stage_restore(std::string_view stamp);
  velk::Expected<void, WindowError> cancel_restore();
  // The copies of other databases of this file name, listed apart from the restore points with the
  // slot let go (the store may be slow); one is examined, staged into this database while it holds
  // no table, or written as a new database file at a path the person chose.
  velk::Expected<OtherCopies, WindowError> other_copies();
  velk::Expected<StagedRestore, WindowError> examine_other_copy(std::string_view copy);
  velk::Expected<PendingRestore, WindowError> stage_other_copy(std::string_view copy);
  velk::Expected<std::string, WindowError> restore_other_copy_as_new(std::string_view copy, const std::string& path);

  // Sharing the database open here: refused while nothing is open; the steps write the journal's
  // "sharing started" and "sharing stopped" lines.
  velk::Expected<SharingStatus, SharingError> start_sharing();
  SharingStatus stop_sharing();
  SharingStatus sharing_status();
  velk::Expected<SharingStatus, SharingError> begin_pairing();
  velk::Expected<SharingStatus, SharingError> cancel_pairing();
  std::vector<DeskListing> connected_desks();
  // The hosts sharing nearby, found in two seconds; never this window's own.
  velk::Expected<std::vector<NearbyHost>, SharingError> nearby_hosts();

  // Working in a database another computer shares. Connecting stops this window's own sharing and
  // puts the host's connection in place of what the window had; a failure leaves it as it was.
  velk::Expected<PairedHost, SharingError> pair_with_host(const NearbyHost& host, std::string_view code);
  velk::Expected<ConnectedHost, SharingError> connect_to_host(const NearbyHost& host, const std::string& login,
                                                              const core::people::PasswordText& password);
  // Joins a database another program of this computer shares: opens it when nobody holds it any
  // more, else pairs through its presence note (again once, when the host forgot this computer)
  // and connects. A refusal comes as the page's error.
  velk::Expected<JoinOutcome, core::value::CommandError> join_shared_here(const std::filesystem::path& path,
                                                                          const std::string& login,
                                                                          const core::people::PasswordText& password);
  // Opens the database this window last opened here, in place of the connection.
  velk::Expected<OpenReport, WindowError> return_to_own_database();
  // None unless connected with the connection alive.
  std::optional<ConnectedHost> connection_status();
  std::vector<KnownHost> known_hosts();
  // The fingerprint of the host this window works with: the one it is connected to, or its own
  // while it shares; none otherwise.
  std::optional<std::string> host_fingerprint();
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
  const core::access::Caller& caller() const { return caller_; }

 private:
  void journal(std::string_view line) const;
  LocalDatabase* local();        // the slot's database open here; call under the slot lock
  HostConnection* connection();  // the slot's host connection; call under the slot lock
  // The database open here for a backup step; refused while the slot works on a host's database or
  // holds none. Call under the slot lock.
  velk::Expected<LocalDatabase*, WindowError> backups_here();
  // The open database's path and backup settings, copied under the slot lock, for a step that runs
  // with the lock let go (one that may wait on a store that is slow or never answers).
  struct BackupPlace {
    std::filesystem::path path;
    core::backup::BackupSettings settings;
  };
  velk::Expected<BackupPlace, WindowError> backup_place();
  void note_in_recent_list(const OpenReport& report);
  // Starts sharing when the database just opened asks for it; nothing when it does not ask.
  std::optional<SharedAtOpen> share_at_open();

  const core::access::Caller caller_;
  std::shared_ptr<DeskServices> services_;
  std::mutex slot_lock_;
  EngineSlot slot_;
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
