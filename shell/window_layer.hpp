// What the shell needs of the window layer: the registry of windows and their desks, the
// engine road of a window, opening and creating databases, the recent list, arrivals, the
// journal and the file grants.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/desk/desk.hpp"
#include "app/desk/windows.hpp"
#include "app/desk/diagnostics_report.hpp"
#include "app/opening/open_in_window.hpp"
#include "app/app_data/recent_databases.hpp"
#include "core/expected.hpp"
#include "core/protocol/command.hpp"
#include "shell/arrivals/arrivals.hpp"
#include "core/value/errors/command_error.hpp"

namespace velk::shell {

// The engine's answer to one request: its Response as the JSON text the engine wrote, handed to the
// page unchanged, or its CommandError.
using EngineAnswer = velk::Expected<std::string, core::value::CommandError>;

// One window's desk, held by a command for as long as it runs.
class DeskHandle {
 public:
  virtual ~DeskHandle() = default;
  // Runs one engine request on the window's database or its sharing host; with nothing open,
  // the CommandError invalid "no database is open".
  virtual EngineAnswer run_command(const core::protocol::Command& command) = 0;
  // The latest notice number of the window's database, or nothing when none is open.
  virtual std::optional<std::uint64_t> latest_notice_number() = 0;
  // Whether the window works in a sharing host whose news connection has ended.
  virtual bool host_gone() { return false; }
  // The database part of a report's web-page key: the database's identity, else the
  // fingerprint of the sharing host the window works with, else the empty text.
  virtual std::string web_page_database() { return {}; }
  // What the diagnostics report tells of this window, copied under the desk's locks; an empty
  // caller stands for the local user.
  virtual app::DeskView diagnostics_view() { return {}; }
  // The app's desk behind the handle, for the backup and restore steps; none for a stand-in.
  virtual app::Desk* app_desk() { return nullptr; }
};

// What start-up hands the window layer to open the first window's database.
struct StartInputs {
  std::vector<std::string> arguments;        // the command line without the program
  std::optional<std::string> velk_database;  // VELK_DATABASE when set, its bytes as they are
  std::filesystem::path data_folder;         // the application-data folder
};

// An open, a creation or a new window: its record, or the window layer's error (which names the
// other window when another one holds the file).
using OpenAnswer = velk::Expected<app::OpenReport, app::WindowError>;
struct OpenedWindow {
  std::string label;
  app::OpenReport report;
};
using NewWindowAnswer = velk::Expected<std::optional<OpenedWindow>, app::WindowError>;

class WindowLayer {
 public:
  virtual ~WindowLayer() = default;

  virtual std::shared_ptr<DeskHandle> desk_for_window(std::string_view label) = 0;  // made when missing
  virtual std::shared_ptr<DeskHandle> find_desk(std::string_view label) = 0;
  // Removes the window; answers its desk, whose last reference releases the database.
  virtual std::shared_ptr<DeskHandle> remove_window(std::string_view label) = 0;

  virtual void record_data_folder(const std::filesystem::path& folder) = 0;
  // Opens the main window's first database; answers the source of a restore applied while
  // opening, when there was one.
  virtual std::optional<std::string> open_first_database(const StartInputs& start) = 0;

  // Arrivals: each answers the labels of the windows that received something.
  virtual std::optional<std::string> deliver_link(std::string_view link) = 0;
  virtual std::vector<std::string> deliver_arrivals(const Arrivals& arrivals) = 0;
  virtual std::optional<std::string> hand_over_link(std::string_view caller, std::string_view link) = 0;
  virtual Arrivals take_arrivals(std::string_view label) = 0;

  // The database files of a window (by its label; a window without a desk gets "no database
  // is open"). A new window's desk is registered before the shell builds its window.
  virtual OpenAnswer open_database(std::string_view label, const app::OpenRequest& request) = 0;
  virtual OpenAnswer create_database(std::string_view label, const std::string& path,
                                     const std::string& display_name) = 0;
  virtual NewWindowAnswer open_in_new_window(std::string_view label, const std::string& path) = 0;
  // The recent list as the window sees it; `for_links` fills in missing database ids first.
  virtual std::vector<app::RecentDatabase> recent_databases(std::string_view label, bool for_links) = 0;
  virtual velk::Expected<void, std::string> forget_recent_database(std::string_view label, const std::string& path) = 0;
  virtual std::optional<app::StartNotice> start_notice(std::string_view label) = 0;
  virtual std::optional<app::OpenReport> open_report(std::string_view label) = 0;

  // Working in a database another computer shares: connecting refuses a host another window works
  // with already (naming that window); leaving goes back to the window's own database.
  virtual velk::Expected<app::ConnectedHost, app::SharingError> connect_to_host(
      std::string_view /*label*/, const app::NearbyHost& /*host*/, const std::string& /*login*/,
      const core::people::PasswordText& /*password*/) {
    return std::unexpected(app::SharingError{app::sharing_error::NoDatabase{}});
  }
  virtual velk::Expected<app::JoinOutcome, app::JoinRefusal> join_shared_here(
      std::string_view /*label*/, const std::string& /*path*/, const std::string& /*login*/,
      const core::people::PasswordText& /*password*/) {
    return std::unexpected(app::JoinRefusal{app::open_error_reply(app::window_error::NothingOpen{}), std::nullopt});
  }
  virtual OpenAnswer disconnect_from_host(std::string_view /*label*/) {
    return std::unexpected(app::WindowError{app::window_error::NothingOpen{}});
  }

  virtual void journal(std::string_view text) = 0;
  // The journal's lines, oldest first, for the diagnostics report.
  virtual std::vector<std::string> report_journal() { return {}; }

  // File grants: one pick allows one write (or one read of a template); exact text compared.
  virtual void grant_write(std::string_view path) = 0;
  virtual bool may_write(std::string_view path) = 0;
  virtual void grant_template(std::string_view path) = 0;
  virtual bool may_read_text_file(std::string_view path) = 0;
  // Opening writes beside the file (its lock, its backups, a copy before a migration), so a
  // database is opened only from a dialog's pick, the command line, a second start's arrival, the
  // window's recent list, or a database opened already in this run; exact text compared.
  virtual void grant_open(std::string_view path) = 0;
  virtual bool may_open(std::string_view label, std::string_view path) = 0;
  // The files of the latest import choice replace those of the one before; exact text compared.
  virtual void grant_import(std::vector<std::string> /*paths*/) {}
  virtual bool may_import(std::string_view /*path*/) { return false; }
  // Folders of mail files chosen in this run; the set only grows.
  virtual void grant_message_folder(std::string_view /*folder*/) {}
  virtual bool may_read_message_folder(std::string_view /*folder*/) { return false; }
};

// "… was not chosen in a file dialog, so it is not written or read".
std::string ungranted_path_message(std::string_view path);

}  // namespace velk::shell
