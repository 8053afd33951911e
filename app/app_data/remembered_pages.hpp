// Links and files handed to a window, and the web-page choices kept in "web-pages.json".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_data/recent_databases.hpp"
#include "core/json/json.hpp"

namespace velk::app {

namespace json = core::json;

struct Arrivals {
  std::vector<std::string> links;
  std::vector<std::string> files;
  std::vector<NewDatabase> new_databases;
  bool operator==(const Arrivals&) const = default;
};
constexpr auto describe(json::For<Arrivals>) {
  return json::record("Arrivals", json::member("links", &Arrivals::links), json::member("files", &Arrivals::files),
                      json::member("new_databases", &Arrivals::new_databases));
}

// One choice of a report of a database; compared byte for byte, the last match wins.
struct Kept {
  std::string database;
  std::string report;
  std::string path;
  bool operator==(const Kept&) const = default;
};
constexpr auto describe(json::For<Kept>) {
  return json::record("Kept", json::member("database", &Kept::database), json::member("report", &Kept::report),
                      json::member("path", &Kept::path));
}

struct Remembered {
  std::vector<Kept> granted;
  std::vector<Kept> saved;
  std::vector<std::string> templates;
  std::vector<Kept> chosen_templates;
  bool operator==(const Remembered&) const = default;
};
constexpr auto describe(json::For<Remembered>) {
  return json::record("Remembered", json::member("granted", &Remembered::granted, json::defaulted),
                      json::member("saved", &Remembered::saved, json::defaulted),
                      json::member("templates", &Remembered::templates, json::defaulted),
                      json::member("chosen_templates", &Remembered::chosen_templates, json::defaulted));
}

}  // namespace velk::app

namespace velk::app {

// At most this many entries in each list of "web-pages.json"; the oldest are dropped first.
inline constexpr std::size_t remembered_limit = 200;

// Appends `kept` after taking out every entry equal to it in all three members, keeping the last 200.
void remember_kept(std::vector<Kept>& list, Kept kept);
// Replaces the entries of the same database and report with `kept` (the "saved" and
// "chosen_templates" lists hold one entry per database and report).
void replace_kept(std::vector<Kept>& list, Kept kept);
// Moves or appends a template path to the end of "templates", keeping the last 200.
void remember_template_path(std::vector<std::string>& templates, std::string path);

bool is_granted_page(const Remembered& r, const Kept& page);
// The newest "saved" path of the database and report.
std::optional<std::string> web_page_saved_path(const Remembered& r, std::string_view database, std::string_view report);
// The template to use: the one asked for when it is still in "templates", else the newest choice
// for the report whose path is still there, else none.
std::optional<std::string> pick_web_template(const Remembered& r, std::string_view database, std::string_view report,
                                             std::optional<std::string_view> asked);

}  // namespace velk::app
