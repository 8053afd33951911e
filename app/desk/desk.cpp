// A window's desk: opening into it, its engine road and what it reports.
#include "app/desk/desk.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>

#include "app/app_data/desktop_files.hpp"
#include "app/text_trim.hpp"
#include "core/engine/state/turn_holder.hpp"
#include "core/protocol/catalogue/database_rows.hpp"
#include "core/protocol/catalogue/table_rows.hpp"
#include "core/schema/tables/database_args.hpp"
#include "core/expected.hpp"

namespace velk::app {
namespace {}  // namespace

core::access::Caller local_caller() { return core::access::Caller{local_user_name(), 1, true, true}; }

bool same_database_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea, eb;
  const auto ca = std::filesystem::canonical(a, ea);
  const auto cb = std::filesystem::canonical(b, eb);
  if (!ea && !eb) return ca == cb;
  return a == b;
}

Desk::Desk(core::access::Caller caller, std::shared_ptr<DeskServices> services,
           std::optional<std::filesystem::path> recent_path)
    : caller_(std::move(caller)), services_(std::move(services)), recent_path_(std::move(recent_path)) {}

void Desk::journal(std::string_view line) const {
  if (services_->journal) services_->journal(line);
}

LocalDatabase* Desk::local() { return std::get_if<LocalDatabase>(&slot_); }

HostConnection* Desk::connection() {
  auto* held = std::get_if<std::unique_ptr<HostConnection>>(&slot_);
  return held ? held->get() : nullptr;
}

core::engine::Answer Desk::run_window_command(const core::protocol::Command& command) {
  std::optional<std::string> new_name;
  if (const auto* rename = command.args_if<core::protocol::kinds::rename_database>())
    new_name = std::string(trim_white_space(rename->display_name));
  core::engine::Answer answer;
  std::optional<std::string> dialled_again;
  {
    std::scoped_lock hold(slot_lock_);
    if (LocalDatabase* here = local()) {
      answer = here->engine->run(caller_, command);
    } else if (HostConnection* host = connection()) {
      std::scoped_lock link(host->link_lock);
      const std::uint64_t redials = host->link.redials()->load();
      answer = host->link.send_command(command);
      if (host->link.redials()->load() != redials) dialled_again = host->server();
    } else {
      return std::unexpected(core::value::CommandError::invalid("no database is open"));
    }
  }
  if (dialled_again)
    journal(fmt::format("{} went silent on {}; signed in to it again", *dialled_again, command.name()));
  if (!answer) {
    // The page asks again while another person's import holds the host: one line per ask would
    // fill the journal with the wait.
    if (core::engine::is_waiting_for_turn(answer.error())) return answer;
    journal("refused: " + core::value::command_error_text(answer.error()));
    return answer;
  }
  if (new_name) note_display_name(*new_name);
  if (const auto* news = answer->data_if<core::protocol::ResponseKind::news>()) {
    for (const core::protocol::Notice& notice : news->notices) {
      if (const auto* renamed = std::get_if<core::protocol::notice::DatabaseRenamed>(&notice))
        note_display_name(renamed->display_name);
    }
  } else if (const auto* info = answer->data_if<core::protocol::ResponseKind::database>()) {
    note_display_name(info->display_name);
  }
  return answer;
}

void Desk::note_display_name(const std::string& name) {
  OpenReport copy;
  {
    std::scoped_lock hold(database_lock_);
    if (!database_ || database_->display_name == name) return;
    database_->display_name = name;
    copy = *database_;
  }
  bool here = false;
  {
    std::scoped_lock hold(slot_lock_);
    if (local()) {
      note_in_recent_list(copy);
      here = true;
    } else if (HostConnection* host = connection()) {
      {
        std::scoped_lock status(host->status_lock);
        host->status.database = name;
      }
      services_->pairings->note_database_name(host->fingerprint, name);
    }
  }
  // The announcement carries the new name; renewed with no lock of the desk held.
  if (here) sharing_.readvertise(name);
}

std::optional<std::uint64_t> Desk::latest_notice_number() {
  std::scoped_lock hold(slot_lock_);
  if (LocalDatabase* here = local()) return here->engine->latest_notice();
  if (HostConnection* host = connection()) return host->latest->load();
  return std::nullopt;
}

bool Desk::host_gone() {
  std::scoped_lock hold(slot_lock_);
  HostConnection* host = connection();
  return host != nullptr && !host->watcher.running();
}

velk::Expected<OpenReport, WindowError> Desk::open(const OpenRequest& request) {
  // A window never shares one database while it works in another.
  stop_sharing();
  EngineSlot discarded;
  {
    std::unique_lock hold(slot_lock_);
    if (LocalDatabase* here = local(); here && same_database_path(here->path, request.path)) {
      if (!is_there(request.path) && !request.create_as && !read_restore_marker(request.path)) {
        return std::unexpected(window_error::no_database_at(request.path));
      }
      // Letting go of the claim is what lets the file be claimed again just below.
      discarded = std::exchange(slot_, std::monostate{});
    }
  }
  discarded = std::monostate{};

  auto opened = open_in_window(request, services_->identity, services_->make_engine, services_->start_backups);
  if (!opened) {
    journal("could not open " + request.path.string() + ": " + window_error_text(opened.error()));
    return std::unexpected(opened.error());
  }
  OpenReport report = std::move(opened->report);
  const std::int32_t format = opened->local.engine->format_version();
  journal(fmt::format("opened {} ({}, format {}){}", request.path.string(), report.display_name, format,
                      report.created ? ", made now" : ""));
  if (report.log_checked)
    journal("the log beside " + request.path.string() +
            " had no mark of its round in the lock file (a power cut, or a copy without it); the file read whole "
            "through it, so it was replayed");
  for (const std::filesystem::path& aside : report.logs_set_aside)
    journal("set aside " + aside.string() + ": written onto another file than " + request.path.string());
  {
    std::scoped_lock hold(own_lock_);
    own_database_ = request.path;
  }
  {
    std::scoped_lock hold(slot_lock_);
    discarded = std::exchange(slot_, std::move(opened->local));
  }
  discarded = std::monostate{};
  report.shared_at_open = share_at_open();
  {
    std::scoped_lock hold(database_lock_);
    database_ = report;
  }
  note_in_recent_list(report);
  set_start_notice(std::nullopt);
  return report;
}

velk::Expected<SharingStatus, SharingError> Desk::start_sharing() {
  std::shared_ptr<core::engine::Engine> engine;
  std::filesystem::path path;
  std::string name;
  {
    std::scoped_lock hold(slot_lock_);
    if (HostConnection* host = connection())
      return std::unexpected(SharingError{sharing_error::WorkingElsewhere{host->server()}});
    LocalDatabase* here = local();
    if (!here) return std::unexpected(SharingError{sharing_error::NoDatabase{}});
    engine = here->engine->shared_engine();
    if (!engine) return std::unexpected(SharingError{sharing_error::NoDatabase{}});
    path = here->path;
    name = here->engine->stored_display_name().value_or("");
  }
  net::HostSettings settings = services_->host_settings;
  settings.journal_line = services_->journal;
  auto started = sharing_.start(
      std::move(engine), path,
      ShareSetup{services_->identity, services_->discovery, services_->instance_names, name, std::move(settings)});
  if (started) {
    journal(fmt::format("sharing started at {} as '{}'",
                        started->address.value_or("an address this machine could not name"), name));
  } else {
    // The person is told what to do; what the system said is kept here.
    journal("sharing did not start: " + sharing_error_text(started.error()));
  }
  return started;
}

SharingStatus Desk::stop_sharing() {
  if (sharing_.status().on) journal("sharing stopped");
  return sharing_.stop();
}

SharingStatus Desk::sharing_status() { return sharing_.status(); }
velk::Expected<SharingStatus, SharingError> Desk::begin_pairing() {
  auto begun = sharing_.begin_pairing();
  if (!begun && std::holds_alternative<sharing_error::Local>(begun.error()))
    journal("no pairing code was made: " + sharing_error_text(begun.error()));
  return begun;
}
velk::Expected<SharingStatus, SharingError> Desk::cancel_pairing() { return sharing_.cancel_pairing(); }
std::vector<DeskListing> Desk::connected_desks() { return sharing_.desks(); }

velk::Expected<std::vector<NearbyHost>, SharingError> Desk::nearby_hosts() {
  if (!services_->discovery) return std::vector<NearbyHost>{};
  auto found = sharing_.nearby(*services_->discovery, services_->browse_time);
  if (!found) journal("could not look for hosts: " + sharing_error_text(found.error()));
  return found;
}

std::optional<SharedAtOpen> Desk::share_at_open() {
  bool asks = false;
  {
    std::scoped_lock hold(slot_lock_);
    LocalDatabase* here = local();
    if (!here) return std::nullopt;
    const core::engine::Answer info =
        here->engine->run(caller_, core::protocol::Command::make<core::protocol::kinds::describe_database>());
    if (const auto* database = info ? info->data_if<core::protocol::ResponseKind::database>() : nullptr)
      asks = database->share_on_open;
  }
  if (!asks) return std::nullopt;
  auto started = services_->start_sharing ? services_->start_sharing(*this)
                                          : velk::Expected<std::string, std::string>(std::unexpected(
                                                "sharing over the network is not part of this program yet"));
  if (started) return SharedAtOpen{*started, std::nullopt};
  // The database stays open: only the sharing the file asks for is missing.
  const std::string text = "sharing did not start as the file asks: " + started.error();
  if (services_->error_line) services_->error_line("Velkora: " + text);
  journal(text);
  return SharedAtOpen{std::nullopt, core::value::CommandError::invalid(started.error())};
}

velk::Expected<OpenReport, WindowError> Desk::create(const std::filesystem::path& path, std::string_view display_name) {
  if (is_there(path)) {
    return std::unexpected(window_error::said_refusal(
        "there is already a file at " + path.string() + " — open it instead, or choose another name", "file.exists",
        {{"path", path.string()}}));
  }
  const std::string_view name = trim_white_space(display_name);
  if (name.empty())
    return std::unexpected(window_error::said_refusal("a database needs a name", "schema.databaseNeedsName"));
  return open(OpenRequest{path, std::string(name)});
}

std::optional<OpenReport> Desk::open_report() {
  refresh_display_name();
  std::scoped_lock hold(database_lock_);
  return database_;
}

void Desk::refresh_display_name() {
  std::optional<std::string> name;
  {
    std::scoped_lock hold(slot_lock_);
    if (LocalDatabase* here = local()) name = here->engine->stored_display_name();
  }
  if (name) note_display_name(*name);
}

std::optional<std::string> Desk::database_id() {
  if (!has_database_open()) return std::nullopt;
  std::scoped_lock hold(database_lock_);
  if (!database_) return std::nullopt;
  return database_->database_id;
}

DeskView Desk::diagnostics_view() {
  DeskView view;
  view.caller = local_user_name();
  // Read before the slot's lock is taken, as the sharing screen reads it.
  if (const SharingStatus shared = sharing_.status(); shared.on) {
    view.sharing = SharingView{shared.address, sharing_.desks().size()};
  }
  std::scoped_lock hold(slot_lock_);
  if (HostConnection* host = connection()) {
    const auto live = host->live_status();
    std::scoped_lock status(host->status_lock);
    view.database = ConnectedView{host->status.database, host->status.server, host->status.address,
                                  host->status.signed_in_as, !live.has_value()};
    return view;
  }
  LocalDatabase* here = this->local();
  if (!here) return view;
  LocalDatabaseView local;
  local.path = here->path;
  local.size_bytes = database_file_size(here->path);
  local.format = here->engine->format_version();
  const core::engine::Answer tables =
      here->engine->run(local_caller(), core::protocol::Command::make<core::protocol::kinds::list_tables>());
  if (tables) {
    if (const auto* list = tables->data_if<core::protocol::ResponseKind::tables>()) local.tables = list->size();
  }
  local.name = here->engine->stored_display_name();
  if (here->backups) {
    const BackupStatus status = here->backups->status();
    local.backups =
        BackupsView{status.snapshots, status.latest, status.failures, status.last_error, status.change_not_kept};
  }
  view.database = std::move(local);
  return view;
}

bool Desk::holds_database(const std::filesystem::path& path) {
  std::scoped_lock hold(slot_lock_);
  const LocalDatabase* here = local();
  return here && same_database_path(here->path, path);
}

bool Desk::has_database_open() {
  std::scoped_lock hold(slot_lock_);
  return !std::holds_alternative<std::monostate>(slot_);
}

std::optional<std::filesystem::path> Desk::own_database() {
  std::scoped_lock hold(own_lock_);
  return own_database_;
}

void Desk::record_data_folder(const std::filesystem::path& folder) {
  std::scoped_lock hold(recent_lock_);
  recent_path_ = folder / "recent.json";
}

std::optional<std::filesystem::path> Desk::recent_path() {
  std::scoped_lock hold(recent_lock_);
  return recent_path_;
}

void Desk::note_in_recent_list(const OpenReport& report) {
  std::scoped_lock hold(recent_lock_);
  if (!recent_path_) return;
  // The opening stands whether or not the list could be written.
  velk::ignore(services_->recent.remember(*recent_path_, report.database, report.display_name, report.database_id),
               "the recent list is a convenience; the database is open either way");
}

std::vector<RecentDatabase> Desk::recent_databases() {
  refresh_display_name();
  std::scoped_lock hold(recent_lock_);
  if (!recent_path_) return {};
  return RecentFile::read_fresh(*recent_path_);
}

std::vector<RecentDatabase> Desk::recent_databases_for_links() {
  refresh_display_name();
  std::scoped_lock hold(recent_lock_);
  if (!recent_path_) return {};
  return services_->recent.load(*recent_path_);
}

velk::Expected<void, WindowError> Desk::forget_recent(const std::string& path) {
  std::scoped_lock hold(recent_lock_);
  if (!recent_path_) return {};
  if (auto forgotten = services_->recent.forget(*recent_path_, path); !forgotten)
    return std::unexpected(window_error::Io{forgotten.error()});
  return {};
}

std::optional<StartNotice> Desk::start_notice() {
  std::scoped_lock hold(notice_lock_);
  return start_notice_;
}

void Desk::set_start_notice(std::optional<StartNotice> notice) {
  if (notice && !notice->not_found && !notice->refused) notice.reset();
  std::scoped_lock hold(notice_lock_);
  start_notice_ = std::move(notice);
}

}  // namespace velk::app
