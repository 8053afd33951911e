// The recent databases list kept in "recent.json", and a database a window is asked to create.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::app {

struct RecentDatabase {
  std::string path;
  std::string display_name;
  std::string last_opened;  // local "%Y-%m-%d %H:%M:%S"
  bool exists = false;
  std::optional<std::string> database_id;  // written as null when not known
  bool set_aside = false;
  bool operator==(const RecentDatabase&) const = default;
};

struct NewDatabase {
  std::string path;
  std::string display_name;
  bool operator==(const NewDatabase&) const = default;
};

}  // namespace velk::app
