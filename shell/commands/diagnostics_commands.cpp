// `diagnostics_report`, `save_diagnostics`, `check_for_update` and `update_keeper`.
#include <glib.h>

#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

#include "app/app_data/app_data_file.hpp"
#include "app/desk/diagnostics_report.hpp"
#include "app/local_user.hpp"
#include "app/update/update_check.hpp"
#include "shell/commands/window_handlers.hpp"
#include "core/value/errors/file_place.hpp"

namespace velk::shell {
namespace {

// The feed's address: the build's default, or VELK_UPDATE_FEED when it names an https:// address.
app::UpdateFeed update_feed() {
  app::UpdateFeed feed;
  if (const char* address = std::getenv("VELK_UPDATE_FEED"); address != nullptr) {
    if (std::string_view(address).starts_with("https://")) feed.address = address;
  }
  return feed;
}

}  // namespace

std::string diagnostics_file_name(std::int64_t seconds_since_1970) {
  const std::int64_t days = seconds_since_1970 < 0 ? 0 : seconds_since_1970 / 86'400;
  // Civil date of a day count (days since 1970-01-01).
  const std::int64_t z = days + 719'468;
  const std::int64_t era = z / 146'097;
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return fmt::format("velkora-diagnostics-{:04}{:02}{:02}.txt", y, m, d);
}

Answer<std::string> handle_diagnostics_report(CallContext& call) {
  std::optional<app::WindowClock> clock;
  if (const core::json::Content& given = call.args.value("clock"); !given.is_null()) {
    auto read = core::json::from_parsed_value<app::WindowClock>(given);
    if (!read)
      return refused("the command diagnostics_report was given an argument clock that is not a clock: " +
                     read.error().text());
    clock = *read;
  }
  app::DiagnosticsInputs inputs;
  inputs.version = call.shell.context().version;
  inputs.platform = app::platform_text();
  inputs.clock = clock;
  // The title and the time zones are worked out before any lock of the window is taken.
  inputs.title_time = app::diagnostics_title_time();
  inputs.program_clock = app::read_program_clock();
  inputs.desk = call.desk->diagnostics_view();
  if (inputs.desk.caller.empty()) inputs.desk.caller = app::local_user_name();
  inputs.journal = call.shell.windows().report_journal();
  return app::write_diagnostics(inputs);
}

Answer<std::optional<std::string>> handle_save_diagnostics(CallContext& call) {
  DialogRequest request;
  request.kind = DialogKind::save_file;
  if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); documents != nullptr)
    request.folder = std::filesystem::path(documents);
  const auto now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  request.file_name = diagnostics_file_name(now.count());
  request.filters.push_back({call.shell.words().snapshot().text_files, {"txt"}});
  const std::optional<std::filesystem::path> picked = call.shell.host().run_file_dialog(request);
  if (!picked || picked->empty()) return std::nullopt;
  // Written beside and moved over, so a failed write leaves no half report behind.
  if (auto written = app::write_beside_and_move(*picked, "txt.part", call.args.text("report")); !written)
    return refused(
        fmt::format("the report could not be written to {}: {}", core::value::display_path(*picked), written.error()));
  return core::value::display_path(*picked);
}

Answer<Written<app::UpdateAnswer>> handle_check_for_update(CallContext& call) {
  auto answer = app::update_check(app::running_in_flatpak(), call.shell.context().version, update_feed());
  if (!answer) return refused(answer.error());
  return Written<app::UpdateAnswer>{app::update_answer_text(*answer)};
}

Answer<std::optional<app::UpdateKeeper>> handle_update_keeper(CallContext&) {
  if (app::running_in_flatpak()) return app::UpdateKeeper::flathub;
  return std::nullopt;
}

}  // namespace velk::shell
