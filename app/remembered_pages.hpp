// Links and files handed to a window, and the web-page choices kept in "web-pages.json".
#pragma once

#include <string>
#include <vector>

#include "app/recent_databases.hpp"

namespace velk::app {

struct Arrivals {
  std::vector<std::string> links;
  std::vector<std::string> files;
  std::vector<NewDatabase> new_databases;
  bool operator==(const Arrivals&) const = default;
};

// One choice of a report of a database; compared byte for byte, the last match wins.
struct Kept {
  std::string database;
  std::string report;
  std::string path;
  bool operator==(const Kept&) const = default;
};

struct Remembered {
  std::vector<Kept> granted;
  std::vector<Kept> saved;
  std::vector<std::string> templates;
  std::vector<Kept> chosen_templates;
  bool operator==(const Remembered&) const = default;
};

}  // namespace velk::app
