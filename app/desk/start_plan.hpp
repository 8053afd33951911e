// Choosing the first window's database at start: the command line, VELK_DATABASE, the recent
// list, else "My Database.vlk" in the application-data folder; and trying the choices in order.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/desk/desk.hpp"

namespace velk::app {

inline constexpr std::string_view default_database_file = "My Database.vlk";
inline constexpr std::string_view default_database_name = "My Database";

struct StartPlan {
  std::vector<OpenRequest> tries;
  std::optional<OpenRequest> hand_over;  // the database an app link of the command line names
  std::optional<DatabaseNotFound> last_missing;
};

// The first argument that is neither a flag ("-...") nor an app link; else the start database
// when it is not blank.
std::optional<std::string> database_named_at_start(const std::vector<std::string>& arguments,
                                                   const std::optional<std::string>& start_database);

// A folder means "My Database.vlk" in it, created when missing; a file is opened, never created.
OpenRequest first_window_request(const std::string& named);

StartPlan start_first_window(const std::vector<std::string>& arguments,
                             const std::optional<std::string>& start_database, const std::filesystem::path& data_folder,
                             const std::vector<RecentDatabase>& recent);

// Opens the first database of the plan that opens and leaves the start notice in the desk: the
// last database gone, or the first refusal (a refusal to join a shared database ends the tries).
std::optional<OpenReport> open_last_database(Desk& desk, const StartPlan& plan);

}  // namespace velk::app
