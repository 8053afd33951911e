// A window's desk: opening into it, its engine road and what it reports.
#include "app/desk.hpp"

#include <fmt/format.h>
#include <unistd.h>

#include <cstdlib>

#include "app/desktop_files.hpp"
#include "app/text_trim.hpp"
#include "core/schema/database_args.hpp"

namespace velk::app {
namespace {

bool is_there(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec) && !ec;
}

WindowError refusal(std::string message, std::string key, std::map<std::string, std::string> params = {}) {
  return window_error::MessageWithSaid{std::move(message), core::Said{std::move(key), std::move(params)}};
}

}  // namespace

core::Caller local_caller() { return core::Caller{local_user_name(), 1, true, true}; }

bool same_database_path(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ea, eb;
  const auto ca = std::filesystem::canonical(a, ea);
  const auto cb = std::filesystem::canonical(b, eb);
  if (!ea && !eb) return ca == cb;
  return a == b;
}

Desk::Desk(core::Caller caller, std::shared_ptr<DeskServices> services, std::optional<std::filesystem::path> recent_path)
    : caller_(std::move(caller)), services_(std::move(services)), recent_path_(std::move(recent_path)) {}

void Desk::journal(std::string_view line) const {
  if (services_->journal) services_->journal(line);
}

core::Answer Desk::run_window_command(const core::Command& command) {
  std::optional<std::string> new_name;
  if (const auto* rename = command.args_if<core::CommandKind::rename_database>())
    new_name = std::string(trim_white_space(rename->display_name));
  core::Answer answer;
  {
    std::scoped_lock hold(slot_lock_);
    if (!slot_) return std::unexpected(core::CommandError::invalid("no database is open"));
    answer = slot_->engine->run(caller_, command);
  }
  if (!answer) {
    journal("refused: " + core::command_error_text(answer.error()));
    return answer;
  }
  if (new_name) note_display_name(*new_name);
  if (const auto* news = answer->data_if<core::ResponseKind::news>()) {
    for (const core::Notice& notice : news->notices) {
      if (const auto* renamed = std::get_if<core::notice::DatabaseRenamed>(&notice))
        note_display_name(renamed->display_name);
    }
  } else if (const auto* info = answer->data_if<core::ResponseKind::database>()) {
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
  std::scoped_lock hold(slot_lock_);
  if (slot_) note_in_recent_list(copy);
}

std::optional<std::uint64_t> Desk::latest_notice_number() {
  std::scoped_lock hold(slot_lock_);
  if (!slot_) return std::nullopt;
  return slot_->engine->latest_notice();
}

std::expected<OpenReport, WindowError> Desk::open(const OpenRequest& request) {
  // A window never shares one database while it works in another.
  stop_sharing();
  std::optional<LocalDatabase> discarded;
  {
    std::unique_lock hold(slot_lock_);
    if (slot_ && same_database_path(slot_->path, request.path)) {
      if (!is_there(request.path) && !request.create_as && !read_restore_marker(request.path)) {
        return std::unexpected(refusal("there is no database at " + request.path.string(), "file.noDatabaseAt",
                                       {{"path", request.path.string()}}));
      }
      // Letting go of the claim is what lets the file be claimed again just below.
      discarded = std::move(slot_);
      slot_.reset();
    }
  }
  discarded.reset();

  auto opened = open_in_window(request, services_->identity, services_->make_engine, services_->start_backups);
  if (!opened) {
    journal("could not open " + request.path.string() + ": " + window_error_text(opened.error()));
    return std::unexpected(opened.error());
  }
  OpenReport report = std::move(opened->report);
  const std::int32_t format = opened->local.engine->format_version();
  journal(fmt::format("opened {} ({}, format {}){}", request.path.string(), report.display_name, format,
                      report.created ? ", made now" : ""));
  {
    std::scoped_lock hold(own_lock_);
    own_database_ = request.path;
  }
  {
    std::scoped_lock hold(slot_lock_);
    discarded = std::move(slot_);
    slot_ = std::move(opened->local);
  }
  discarded.reset();
  report.shared_at_open = share_at_open();
  {
    std::scoped_lock hold(database_lock_);
    database_ = report;
  }
  note_in_recent_list(report);
  set_start_notice(std::nullopt);
  return report;
}

std::expected<SharingStatus, SharingError> Desk::start_sharing() {
  std::shared_ptr<core::Engine> engine;
  std::filesystem::path path;
  std::string name;
  {
    std::scoped_lock hold(slot_lock_);
    if (!slot_) return std::unexpected(SharingError{sharing_error::NoDatabase{}});
    engine = slot_->engine->shared_engine();
    if (!engine) return std::unexpected(SharingError{sharing_error::NoDatabase{}});
    path = slot_->path;
    name = slot_->engine->stored_display_name().value_or("");
  }
  auto started = sharing_.start(std::move(engine), path);
  if (started) {
    journal(fmt::format("sharing started at {} as '{}'", started->address.value_or("an address this machine could not name"),
                        name));
  }
  return started;
}

SharingStatus Desk::stop_sharing() {
  if (sharing_.status().on) journal("sharing stopped");
  return sharing_.stop();
}

SharingStatus Desk::sharing_status() { return sharing_.status(); }
std::expected<SharingStatus, SharingError> Desk::begin_pairing() { return sharing_.begin_pairing(); }
std::expected<SharingStatus, SharingError> Desk::cancel_pairing() { return sharing_.cancel_pairing(); }
std::vector<DeskListing> Desk::connected_desks() { return sharing_.desks(); }
std::optional<std::uint16_t> Desk::sharing_port() { return sharing_.port(); }

std::optional<SharedAtOpen> Desk::share_at_open() {
  bool asks = false;
  {
    std::scoped_lock hold(slot_lock_);
    if (!slot_) return std::nullopt;
    const core::Answer info = slot_->engine->run(caller_, core::Command::make<core::CommandKind::describe_database>());
    if (const auto* database = info ? info->data_if<core::ResponseKind::database>() : nullptr)
      asks = database->share_on_open;
  }
  if (!asks) return std::nullopt;
  auto started = services_->start_sharing
                     ? services_->start_sharing(*this)
                     : std::expected<std::string, std::string>(
                           std::unexpected("sharing over the network is not part of this program yet"));
  if (started) return SharedAtOpen{*started, std::nullopt};
  // The database stays open: only the sharing the file asks for is missing.
  const std::string text = "sharing did not start as the file asks: " + started.error();
  if (services_->error_line) services_->error_line("Velkora: " + text);
  journal(text);
  return SharedAtOpen{std::nullopt, core::CommandError::invalid(started.error())};
}

std::expected<OpenReport, WindowError> Desk::create(const std::filesystem::path& path, std::string_view display_name) {
  if (is_there(path)) {
    return std::unexpected(refusal("there is already a file at " + path.string() +
                                       " — open it instead, or choose another name",
                                   "file.exists", {{"path", path.string()}}));
  }
  const std::string_view name = trim_white_space(display_name);
  if (name.empty()) return std::unexpected(refusal("a database needs a name", "schema.databaseNeedsName"));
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
    if (slot_) name = slot_->engine->stored_display_name();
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
  std::scoped_lock hold(slot_lock_);
  if (!slot_) return view;
  LocalDatabaseView local;
  local.path = slot_->path;
  local.size_bytes = database_file_size(slot_->path);
  local.format = slot_->engine->format_version();
  const core::Answer tables = slot_->engine->run(local_caller(), core::Command::make<core::CommandKind::list_tables>());
  if (tables) {
    if (const auto* list = tables->data_if<core::ResponseKind::tables>()) local.tables = list->size();
  }
  local.name = slot_->engine->stored_display_name();
  if (slot_->backups) {
    const BackupStatus status = slot_->backups->status();
    local.backups = BackupsView{status.snapshots, status.latest, status.failures, status.last_error};
  }
  view.database = std::move(local);
  return view;
}

bool Desk::holds_database(const std::filesystem::path& path) {
  std::scoped_lock hold(slot_lock_);
  return slot_ && same_database_path(slot_->path, path);
}

bool Desk::has_database_open() {
  std::scoped_lock hold(slot_lock_);
  return slot_.has_value();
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
  (void)services_->recent.remember(*recent_path_, report.database, report.display_name, report.database_id);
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

std::expected<void, WindowError> Desk::forget_recent(const std::string& path) {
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
