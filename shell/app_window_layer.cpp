// The shell's window layer over the app's registry of windows.
#include "shell/app_window_layer.hpp"

#include <optional>

#include "app/file_grants.hpp"
#include "app/sharing/secret_store.hpp"
#include "core/engine/engine.hpp"
#include "core/protocol/command_json.hpp"
#include "core/protocol/response_json.hpp"
#include "core/value/errors/command_error_json.hpp"
#include "core/value/errors/file_place.hpp"
#include "core/value/text/utf8.hpp"
#include "app/desk/start_plan.hpp"

namespace velk::shell {
namespace {

// A desk as a command holds it: requests go to its engine as the protocol's text.
class AppDesk final : public DeskHandle {
 public:
  explicit AppDesk(std::shared_ptr<app::Desk> desk) : desk_(std::move(desk)) {}

  EngineAnswer run_command(const core::protocol::Command& command) override {
    // The answer is written as text here at once, so a page may come with its rows laid out.
    const std::optional<core::protocol::Command> at_once = core::engine::written_at_once(command);
    core::engine::Answer answer = desk_->run_window_command(at_once ? *at_once : command);
    if (!answer) return std::unexpected(std::move(answer.error()));
    // Only an answer whose record this build cannot write yet fails here.
    auto text = core::protocol::response_to_json_text(*answer);
    if (!text) return std::unexpected(core::value::CommandError::internal(text.error().text()));
    return std::move(*text);
  }

  std::optional<std::uint64_t> latest_notice_number() override { return desk_->latest_notice_number(); }
  bool host_gone() override { return desk_->host_gone(); }
  // A web page's key names the database: its own id, or at a desk the host's fingerprint.
  std::string web_page_database() override {
    if (auto id = desk_->database_id()) return *id;
    return desk_->host_fingerprint().value_or("");
  }
  app::DeskView diagnostics_view() override { return desk_->diagnostics_view(); }
  app::Desk* app_desk() override { return desk_.get(); }

 private:
  std::shared_ptr<app::Desk> desk_;
};

std::shared_ptr<app::DeskServices> make_services(app::Journal& journal, std::string release,
                                                 std::function<void(std::string_view)> error_line,
                                                 app::EngineFactory make_engine) {
  auto services = std::make_shared<app::DeskServices>();
  services->journal = [&journal](std::string_view line) { journal.note(line); };
  services->error_line = std::move(error_line);
  services->identity = app::ClaimIdentity{app::local_user_name(), std::move(release)};
  services->make_engine = make_engine ? std::move(make_engine) : app::core_engine_factory(services->journal);
  services->start_backups = app::automatic_backups(services->journal);
  services->pairings = std::make_shared<app::RememberedPairings>(app::secret_service_store(), services->journal);
  services->discovery = net::multicast_discovery();
  services->start_sharing = [](app::Desk& desk) -> velk::Expected<std::string, std::string> {
    auto started = desk.start_sharing();
    if (!started) return std::unexpected(app::sharing_error_text(started.error()));
    return started->address.value_or("");
  };
  return services;
}

}  // namespace

// The path as the person reads it, whatever bytes its name has.
std::string ungranted_path_message(std::string_view path) {
  return app::ungranted_path_message(core::value::lossy_utf8(path));
}

AppWindowLayer::AppWindowLayer(std::string release, std::function<void(std::string_view)> error_line,
                               app::EngineFactory make_engine)
    : windows_(make_services(journal_, std::move(release), std::move(error_line), std::move(make_engine))) {}

std::shared_ptr<DeskHandle> AppWindowLayer::handle(std::shared_ptr<app::Desk> desk) {
  if (!desk) return nullptr;
  return std::make_shared<AppDesk>(std::move(desk));
}

std::shared_ptr<ArrivalsQueue> AppWindowLayer::arrivals_of(std::string_view label, bool make) {
  std::scoped_lock hold(arrivals_lock_);
  auto it = arrivals_.find(label);
  if (it != arrivals_.end()) return it->second;
  if (!make) return nullptr;
  return arrivals_.emplace(std::string(label), std::make_shared<ArrivalsQueue>()).first->second;
}

std::shared_ptr<DeskHandle> AppWindowLayer::desk_for_window(std::string_view label) {
  auto desk = windows_.desk_for_window(label);
  arrivals_of(label, true);
  return handle(std::move(desk));
}

std::shared_ptr<DeskHandle> AppWindowLayer::find_desk(std::string_view label) {
  return handle(windows_.find_desk(label));
}

std::shared_ptr<DeskHandle> AppWindowLayer::remove_window(std::string_view label) {
  {
    std::scoped_lock hold(arrivals_lock_);
    if (auto it = arrivals_.find(label); it != arrivals_.end()) arrivals_.erase(it);
  }
  return handle(windows_.remove_window(label));
}

void AppWindowLayer::record_data_folder(const std::filesystem::path& folder) {
  windows_.record_data_folder(folder);
  for (const std::string& label : windows_.labels()) {
    if (auto desk = windows_.find_desk(label)) desk->record_data_folder(folder);
  }
}

std::optional<std::string> AppWindowLayer::open_first_database(const StartInputs& start) {
  auto desk = windows_.desk_for_window("main");
  arrivals_of("main", true);
  const std::vector<app::RecentDatabase> recent = windows_.services()->recent.load(start.data_folder / "recent.json");
  const app::StartPlan plan = app::start_first_window(start.arguments, start.velk_database, start.data_folder, recent);
  auto opened = app::open_last_database(*desk, plan);
  if (!opened || !opened->restore) return std::nullopt;
  return opened->restore->restored_from.string();
}

std::optional<std::string> AppWindowLayer::deliver_link(std::string_view link) {
  auto target = windows_.window_for_link(link, std::nullopt);
  if (!target) target = windows_.first_window();
  if (!target) return std::nullopt;
  if (auto queue = arrivals_of(*target, false); queue && queue->add_link(link)) journal("a link arrived");
  return target;
}

std::vector<std::string> AppWindowLayer::deliver_arrivals(const Arrivals& arrivals) {
  if (!arrivals.links.empty()) journal("a link arrived");
  std::vector<std::string> targets;
  const auto give = [&](const std::optional<std::string>& target, const auto& add) {
    if (!target) return;
    if (auto queue = arrivals_of(*target, false)) add(*queue);
    if (std::find(targets.begin(), targets.end(), *target) == targets.end()) targets.push_back(*target);
  };
  for (const std::string& link : arrivals.links) {
    auto target = windows_.window_for_link(link, std::nullopt);
    give(target ? target : windows_.first_window(), [&](ArrivalsQueue& q) { q.add_link(link); });
  }
  const auto first = windows_.first_window();
  for (const std::string& file : arrivals.files) {
    grants_.grant_open(file);
    auto target = windows_.window_holding_database(file, std::nullopt);
    give(target ? target : first, [&](ArrivalsQueue& q) { q.add_file(file); });
  }
  for (const NewDatabase& database : arrivals.new_databases) {
    give(first, [&](ArrivalsQueue& q) { q.add_new_database(database); });
  }
  return targets;
}

std::optional<std::string> AppWindowLayer::hand_over_link(std::string_view caller, std::string_view link) {
  auto target = windows_.window_for_link(link, caller);
  if (!target) return std::nullopt;
  auto queue = arrivals_of(*target, false);
  if (!queue) return std::nullopt;
  queue->add_link(link);
  return target;
}

Arrivals AppWindowLayer::take_arrivals(std::string_view label) {
  auto queue = arrivals_of(label, false);
  return queue ? queue->take() : Arrivals{};
}

OpenAnswer AppWindowLayer::open_database(std::string_view label, const app::OpenRequest& request) {
  return windows_.desk_open_database(label, request);
}

OpenAnswer AppWindowLayer::create_database(std::string_view label, const std::string& path,
                                           const std::string& display_name) {
  return windows_.desk_create_database(label, path, display_name);
}

velk::Expected<app::ConnectedHost, app::SharingError> AppWindowLayer::connect_to_host(
    std::string_view label, const app::NearbyHost& host, const std::string& login,
    const core::people::PasswordText& password) {
  return windows_.desk_connect_to_host(label, host, login, password);
}

velk::Expected<app::JoinOutcome, app::JoinRefusal> AppWindowLayer::join_shared_here(
    std::string_view label, const std::string& path, const std::string& login,
    const core::people::PasswordText& password) {
  return windows_.desk_join_shared_here(label, path, login, password);
}

OpenAnswer AppWindowLayer::disconnect_from_host(std::string_view label) { return windows_.desk_disconnect(label); }

NewWindowAnswer AppWindowLayer::open_in_new_window(std::string_view label, const std::string& path) {
  auto opened = windows_.open_in_new_desk(label, app::OpenRequest{path, std::nullopt});
  if (!opened) return std::unexpected(std::move(opened.error()));
  if (!*opened) return std::optional<OpenedWindow>{};
  arrivals_of((*opened)->label, true);
  return OpenedWindow{std::move((*opened)->label), std::move((*opened)->report)};
}

std::vector<app::RecentDatabase> AppWindowLayer::recent_databases(std::string_view label, bool for_links) {
  auto desk = windows_.find_desk(label);
  if (!desk) return {};
  return for_links ? desk->recent_databases_for_links() : desk->recent_databases();
}

velk::Expected<void, std::string> AppWindowLayer::forget_recent_database(std::string_view label,
                                                                         const std::string& path) {
  auto desk = windows_.find_desk(label);
  if (!desk) return {};
  if (auto forgotten = desk->forget_recent(path); !forgotten)
    return std::unexpected(app::window_error_text(forgotten.error()));
  return {};
}

std::optional<app::StartNotice> AppWindowLayer::start_notice(std::string_view label) {
  auto desk = windows_.find_desk(label);
  return desk ? desk->start_notice() : std::nullopt;
}

std::optional<app::OpenReport> AppWindowLayer::open_report(std::string_view label) {
  auto desk = windows_.find_desk(label);
  return desk ? desk->open_report() : std::nullopt;
}

void AppWindowLayer::journal(std::string_view text) { journal_.note(text); }

std::vector<std::string> AppWindowLayer::report_journal() { return journal_lines(); }

std::vector<std::string> AppWindowLayer::journal_lines() const {
  std::vector<std::string> lines = journal_.lines();
  // Each line starts with "YYYY-mm-dd HH:MM:SS" and two spaces.
  for (std::string& line : lines) line.erase(0, std::min<std::size_t>(line.size(), 21));
  return lines;
}

void AppWindowLayer::grant_write(std::string_view path) { grants_.grant_write(std::string(path)); }

bool AppWindowLayer::may_write(std::string_view path) { return grants_.may_write(path); }

void AppWindowLayer::grant_open(std::string_view path) { grants_.grant_open(std::string(path)); }

bool AppWindowLayer::may_open(std::string_view label, std::string_view path) {
  if (grants_.may_open(path)) return true;
  auto desk = windows_.find_desk(label);
  if (!desk) return false;
  for (const app::RecentDatabase& recent : desk->recent_databases()) {
    // The very bytes: a path the page was given comes back as it was, and the name a listed
    // one reads as may be another file's.
    if (recent.path.native() == path) return true;
  }
  return false;
}

void AppWindowLayer::grant_template(std::string_view path) { grants_.grant_read_text_file(std::string(path)); }

bool AppWindowLayer::may_read_text_file(std::string_view path) { return grants_.may_read_text_file(path); }

void AppWindowLayer::grant_import(std::vector<std::string> paths) { grants_.grant_import_files(std::move(paths)); }

bool AppWindowLayer::may_import(std::string_view path) { return grants_.may_import(path); }

void AppWindowLayer::grant_message_folder(std::string_view folder) {
  grants_.grant_message_folder(std::string(folder));
}

bool AppWindowLayer::may_read_message_folder(std::string_view folder) {
  return grants_.may_read_message_folder(folder);
}

}  // namespace velk::shell
