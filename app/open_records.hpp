// What a window opened, created or joined, and what went wrong when it opened a database at start.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "core/report/neighbour_records.hpp"

namespace velk::app {

struct RestoreApplied {
  std::string restored_from;
  std::optional<std::string> previous_database;
  bool other_database = false;
  bool operator==(const RestoreApplied&) const = default;
};

struct SharedAtOpen {
  std::optional<std::string> address;
  std::optional<core::CommandError> refused;
  bool operator==(const SharedAtOpen&) const = default;
};

struct OpenReport {
  std::string database;
  std::string display_name;
  bool created = false;
  std::optional<RestoreApplied> restore;
  std::string backups;
  std::optional<std::string> off_machine;
  std::optional<std::string> off_machine_error;
  bool backups_running = false;
  std::optional<std::string> database_id;
  std::optional<SharedAtOpen> shared_at_open;  // left out when absent
  bool operator==(const OpenReport&) const = default;
};

struct DatabaseNotFound {
  std::string path;
  std::string display_name;
  bool operator==(const DatabaseNotFound&) const = default;
};

struct OpenRefused {
  std::string path;
  core::CommandError error;
  bool operator==(const OpenRefused&) const = default;
};

// Both members are left out when absent; with neither the notice is {}.
struct StartNotice {
  std::optional<DatabaseNotFound> not_found;
  std::optional<OpenRefused> refused;
  bool operator==(const StartNotice&) const = default;
};

}  // namespace velk::app
