// The start plan of the first window and its tries.
#include "app/desk/start_plan.hpp"

#include <algorithm>

#include "app/links/record_links.hpp"
#include "app/text_trim.hpp"

namespace velk::app {
namespace {

bool is_flag(const std::string& argument) { return !argument.empty() && argument.front() == '-'; }

OpenRequest default_request(const std::filesystem::path& folder) {
  return OpenRequest{folder / default_database_file, std::string(default_database_name)};
}

}  // namespace

std::optional<std::string> database_named_at_start(const std::vector<std::string>& arguments,
                                                   const std::optional<std::string>& start_database) {
  for (const std::string& argument : arguments) {
    if (!is_flag(argument) && !is_app_link(argument)) return argument;
  }
  if (start_database && !trim_white_space(*start_database).empty()) return *start_database;
  return std::nullopt;
}

OpenRequest first_window_request(const std::string& named) {
  std::error_code ec;
  if (std::filesystem::is_directory(named, ec)) return default_request(named);
  return OpenRequest{named, std::nullopt};
}

StartPlan start_first_window(const std::vector<std::string>& arguments,
                             const std::optional<std::string>& start_database, const std::filesystem::path& data_folder,
                             const std::vector<RecentDatabase>& recent) {
  StartPlan plan;
  const bool only_flags_and_links = std::all_of(arguments.begin(), arguments.end(),
                                                [](const std::string& a) { return is_flag(a) || is_app_link(a); });
  if (only_flags_and_links) {
    for (const std::string& argument : arguments) {
      if (!is_app_link(argument)) continue;
      if (auto path = recent_database_for_link(trim_link_space(argument), recent)) {
        plan.hand_over = OpenRequest{*path, std::nullopt};
        break;
      }
    }
  }
  if (auto named = database_named_at_start(arguments, start_database)) {
    plan.tries.push_back(first_window_request(*named));
    return plan;
  }
  if (!recent.empty() && !recent.front().exists)
    plan.last_missing = DatabaseNotFound{recent.front().path, recent.front().display_name};
  bool default_listed = false;
  const OpenRequest fallback = default_request(data_folder);
  for (const RecentDatabase& entry : recent) {
    if (entry.exists) plan.tries.push_back(OpenRequest{entry.path, std::nullopt});
    default_listed = default_listed || same_database_file(entry.path, fallback.path);
  }
  if (!default_listed) plan.tries.push_back(fallback);
  return plan;
}

std::optional<OpenReport> open_last_database(Desk& desk, const StartPlan& plan) {
  if (plan.hand_over) {
    if (auto opened = desk.open(*plan.hand_over)) return std::move(*opened);
  }
  std::optional<OpenReport> opened;
  std::optional<OpenRefused> refused;
  for (const OpenRequest& request : plan.tries) {
    if (plan.hand_over && request.path == plan.hand_over->path) continue;
    auto attempt = desk.open(request);
    if (attempt) {
      opened = std::move(*attempt);
      break;
    }
    const bool shared_here = std::holds_alternative<window_error::SharedHere>(attempt.error());
    if (!refused || shared_here) refused = OpenRefused{request.path, open_error_reply(attempt.error())};
    if (shared_here) break;
  }
  if (plan.last_missing) {
    const std::string text = "the database used last was not found at " + plan.last_missing->path.string();
    if (desk.services()->error_line) desk.services()->error_line("Velkora: " + text);
    if (desk.services()->journal) desk.services()->journal(text);
  }
  desk.set_start_notice(StartNotice{plan.last_missing, refused});
  return opened;
}

}  // namespace velk::app
