// The shell's handling of start-up, second starts and window events.
#include "shell/shell.hpp"

#include <fmt/format.h>

#include <thread>

#include "app/messages/old_originals.hpp"
#include "app/messages/original_files.hpp"
#include "app/desk/start_plan.hpp"
#include "shell/arrivals/arrivals.hpp"
#include "shell/navigation_check.hpp"

namespace velk::shell {

void write_to_stderr(std::string_view line) { fmt::print(stderr, "{}\n", line); }

Shell::Shell(const AppContext& context, WindowLayer& windows, WindowHost& host, ErrorLine error_line)
    : context_(context), windows_(windows), host_(host), error_line_(std::move(error_line)), news_(windows, host) {
  // The main window's desk exists before the main window does, so a call from "main" at any
  // time finds it.
  windows_.desk_for_window(context_.main_window.label);
}

void Shell::note(std::string_view message) {
  error_line_(fmt::format("Velkora: {}", message));
  windows_.journal(message);
}

void Shell::setup(const std::vector<std::string>& arguments, const std::filesystem::path& data_folder,
                  std::optional<std::string> velk_database) {
  const std::string& main = context_.main_window.label;
  windows_.record_data_folder(data_folder);
  const std::shared_ptr<DeskHandle> desk = windows_.desk_for_window(main);
  // Links on the command line wait for the page, which collects them when it starts.
  for (const std::string& link : start_links(arguments)) windows_.deliver_link(link);
  // A database the command line names may be made by the page when it is not there yet, as a
  // script that starts `velkora --serve new.vlk` expects; the path as given and as resolved.
  if (auto named = app::database_named_at_start(arguments, velk_database)) {
    windows_.grant_write(*named);
    windows_.grant_open(*named);
    std::error_code ec;
    if (auto full = std::filesystem::absolute(*named, ec); !ec && full.string() != *named) {
      windows_.grant_write(full.string());
      windows_.grant_open(full.string());
    }
  }
  link_kinds_file_ = data_folder / "link-kinds.json";
  web_pages_file_ = data_folder / "web-pages.json";
  if (auto restored = windows_.open_first_database({arguments, std::move(velk_database), data_folder})) {
    note("restored from " + *restored);
  }
  news_.attach(main, desk);
  cleanup_ = std::jthread([] { app::clear_old_originals(app::originals_base_folder()); });
}

void Shell::second_start(const std::vector<std::string>& arguments, const std::filesystem::path& working_folder) {
  const Arrivals arrivals = second_start_arrivals(arguments, working_folder);
  const std::vector<std::string> labels = windows_.deliver_arrivals(arrivals);
  // A folder the person named on the command line is as chosen as a save dialog's pick: the new
  // database the page makes there may be written, once. With no window to take it, nothing is granted.
  if (!labels.empty()) {
    for (const NewDatabase& database : arrivals.new_databases) windows_.grant_write(database.path);
  }
  for (const std::string& label : labels) nudge_arrivals(label);
}

void Shell::nudge_arrivals(std::string_view label) {
  host_.bring_forward(label);
  host_.call_page_hook(label, PageHook::arrivals);
}

bool Shell::close_requested(std::string_view label) {
  switch (closing_.close_requested(label)) {
    case CloseStep::run_script:
      // Without a page that can be asked, the window closes.
      return !host_.call_page_hook(label, PageHook::closing);
    case CloseStep::hold: return false;
    case CloseStep::go_ahead: return true;
  }
  return true;
}

bool Shell::page_load(std::string_view label, bool started) {
  if (started) taken_.drop_taken(label);
  return taken_.mark_hooked(label);
}

BrowserKeyAction Shell::function_key(std::string_view label, int number) {
  const auto name = function_key_name(number);
  if (!name || taken_.is_taken(label, *name)) return BrowserKeyAction::none;
  return browser_key_action(*name);
}

bool Shell::guard_navigation(std::string_view address) {
  if (navigation_allowed(address)) return true;
  note(refused_navigation_message(address));
  return false;
}

HostResult Shell::open_window(std::string_view label, std::string_view title) {
  std::shared_ptr<DeskHandle> desk = windows_.desk_for_window(label);
  if (auto opened = host_.open_window(label, title); !opened) return opened;
  news_.attach(label, std::move(desk));
  return {};
}

void Shell::window_destroyed(std::string_view label) {
  closing_.forget(label);
  taken_.forget(label);
  news_.stop(label);
  if (std::shared_ptr<DeskHandle> desk = windows_.remove_window(label)) {
    // Releasing a desk may close a database or a host connection; never on the window thread.
    std::thread([desk = std::move(desk)]() mutable { desk.reset(); }).detach();
  }
}

}  // namespace velk::shell
