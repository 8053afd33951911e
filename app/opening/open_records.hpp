// What a window opened, created or joined, and what went wrong when it opened a database at start.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/json/json.hpp"
#include "core/value/errors/command_error.hpp"
#include "core/schema_change/unfinished_import.hpp"
#include "core/value/errors/command_error_json.hpp"

namespace velk::app {

namespace json = core::json;

struct RestoreApplied {
  std::filesystem::path restored_from;
  std::optional<std::filesystem::path> previous_database;
  bool other_database = false;
  bool operator==(const RestoreApplied&) const = default;
};
constexpr auto describe(json::For<RestoreApplied>) {
  return json::record("RestoreApplied", json::member("restored_from", &RestoreApplied::restored_from),
                      json::member("previous_database", &RestoreApplied::previous_database),
                      json::member("other_database", &RestoreApplied::other_database));
}

struct SharedAtOpen {
  std::optional<std::string> address;
  std::optional<core::value::CommandError> refused;
  bool operator==(const SharedAtOpen&) const = default;
};
constexpr auto describe(json::For<SharedAtOpen>) {
  return json::record("SharedAtOpen", json::member("address", &SharedAtOpen::address),
                      json::member("refused", &SharedAtOpen::refused));
}

struct OpenReport {
  std::filesystem::path database;
  std::string display_name;
  bool created = false;
  std::optional<RestoreApplied> restore;
  std::filesystem::path backups;
  std::optional<std::string> off_machine;
  std::optional<std::string> off_machine_error;
  bool backups_running = false;
  std::optional<std::string> database_id;
  std::optional<SharedAtOpen> shared_at_open;                                  // left out when absent
  std::vector<core::schema_change::UnfinishedImport> unfinished_imports = {};  // left out when none
  bool read_only = false;  // opened for looking only: the file cannot be written where it lies; left out when not
  // The log (and shared memory) found beside the file that belonged to another file, under the names
  // they were set aside with; left out when none.
  std::vector<std::filesystem::path> logs_set_aside = {};
  // A log with no mark of its round to go by was found beside the file and replayed, once the file
  // read whole through it; left out when not.
  bool log_checked = false;
  bool operator==(const OpenReport&) const = default;
};
constexpr auto describe(json::For<OpenReport>) {
  return json::record("OpenReport", json::member("database", &OpenReport::database),
                      json::member("display_name", &OpenReport::display_name),
                      json::member("created", &OpenReport::created), json::member("restore", &OpenReport::restore),
                      json::member("backups", &OpenReport::backups),
                      json::member("off_machine", &OpenReport::off_machine),
                      json::member("off_machine_error", &OpenReport::off_machine_error),
                      json::member("backups_running", &OpenReport::backups_running),
                      json::member("database_id", &OpenReport::database_id),
                      json::member("shared_at_open", &OpenReport::shared_at_open, json::omit_default),
                      json::member("unfinished_imports", &OpenReport::unfinished_imports, json::omit_default),
                      json::member("read_only", &OpenReport::read_only, json::omit_default),
                      json::member("logs_set_aside", &OpenReport::logs_set_aside, json::omit_default),
                      json::member("log_checked", &OpenReport::log_checked, json::omit_default));
}

struct DatabaseNotFound {
  std::filesystem::path path;
  std::string display_name;
  bool operator==(const DatabaseNotFound&) const = default;
};
constexpr auto describe(json::For<DatabaseNotFound>) {
  return json::record("DatabaseNotFound", json::member("path", &DatabaseNotFound::path),
                      json::member("display_name", &DatabaseNotFound::display_name));
}

struct OpenRefused {
  std::filesystem::path path;
  core::value::CommandError error;
  bool operator==(const OpenRefused&) const = default;
};
constexpr auto describe(json::For<OpenRefused>) {
  return json::record("OpenRefused", json::member("path", &OpenRefused::path),
                      json::member("error", &OpenRefused::error));
}

// Both members are left out when absent; with neither the notice is {}.
struct StartNotice {
  std::optional<DatabaseNotFound> not_found;
  std::optional<OpenRefused> refused;
  bool operator==(const StartNotice&) const = default;
};
constexpr auto describe(json::For<StartNotice>) {
  return json::record("StartNotice", json::member("not_found", &StartNotice::not_found, json::omit_default),
                      json::member("refused", &StartNotice::refused, json::omit_default));
}

}  // namespace velk::app
