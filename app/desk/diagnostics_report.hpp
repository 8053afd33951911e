// The diagnostics report a person saves or copies when something goes wrong: version, platform,
// time zones, the window's database, backups, sharing, a restore at open and the journal.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/window_words.hpp"
#include "core/db/sqlite/clock.hpp"

namespace velk::app {

// A copy of an automatic-backup worker's status.
struct BackupsView {
  std::uint64_t snapshots = 0;
  std::optional<std::string> latest;  // the newest snapshot's stamp
  std::uint64_t failures = 0;
  std::optional<std::string> last_failure;
  bool change_not_kept = false;  // the newest change is in no kept snapshot
};

struct LocalDatabaseView {
  std::filesystem::path path;
  std::uint64_t size_bytes = 0;
  std::int64_t format = 0;
  std::uint64_t tables = 0;
  std::optional<std::string> name;     // the stored display name
  std::optional<BackupsView> backups;  // none when no worker runs
};

struct ConnectedView {
  std::string database;
  std::string server;
  std::string address;
  std::string signed_in_as;
  bool lost = false;
};

// Nothing open, a database open here, or a connection to a sharing host.
using DatabaseView = std::variant<std::monostate, LocalDatabaseView, ConnectedView>;

struct SharingView {
  std::optional<std::string> address;
  std::uint64_t desks = 0;
};

// What the report reads of one window, copied under the window's locks by whoever holds them.
struct DeskView {
  std::string caller;  // the local user's name
  DatabaseView database;
  std::optional<SharingView> sharing;  // none while the window does not share
  std::optional<std::string> restored_from;
};

// What the program itself sees of the time: TZ, /etc/localtime and SQLite's two clocks.
struct ProgramClock {
  std::optional<std::string> tz;
  std::string localtime;                          // the finding on /etc/localtime, written out
  std::optional<core::db::DatabaseClock> sqlite;  // none when SQLite could not be asked
};
ProgramClock read_program_clock();
// What `link` (the system's /etc/localtime, or a stand-in) is: a link to a zone, a plain file, or missing.
std::string localtime_finding(const std::filesystem::path& link);

// "UTC+05:45", "UTC-03:30", "UTC+00:00".
std::string utc_offset_text(std::int64_t minutes);
// Local minus UTC in minutes, rounded to the nearest 15; none when either text cannot be read.
std::optional<std::int64_t> local_offset_minutes(std::string_view local, std::string_view utc);

std::string time_zone_lines(const std::optional<WindowClock>& window, const ProgramClock& program);

// "2026-12-15 10:23:30 +01:00", the local time now.
std::string diagnostics_title_time();

struct DiagnosticsInputs {
  std::string version;
  std::string platform;
  std::optional<WindowClock> clock;
  DeskView desk;
  std::vector<std::string> journal;  // oldest first
  std::string title_time;
  ProgramClock program_clock;
};
std::string write_diagnostics(const DiagnosticsInputs& inputs);

// The file's size from the file system, 0 when it cannot be had.
std::uint64_t database_file_size(const std::filesystem::path& path);

// The platform text: "linux x86_64", the release's PRETTY_NAME, the packaging (Flatpak, Snap or
// AppImage) and the session type, joined by ", ". `env` answers an environment variable or null.
using EnvLookup = std::function<const char*(const char* name)>;
std::string platform_text(const std::optional<std::string>& os_release, bool in_flatpak, const EnvLookup& env);
std::string platform_text();

}  // namespace velk::app
