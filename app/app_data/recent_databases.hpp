// The recent databases list kept in "recent.json", and a database a window is asked to create.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/json.hpp"

namespace velk::app {

namespace json = core::json;

struct RecentDatabase {
  std::filesystem::path path;
  std::string display_name;
  std::string last_opened;  // local "%Y-%m-%d %H:%M:%S"
  bool exists = false;
  std::optional<std::string> database_id;  // written as null when not known
  bool set_aside = false;
  bool operator==(const RecentDatabase&) const = default;
};
constexpr auto describe(json::For<RecentDatabase>) {
  return json::record("RecentDatabase", json::member("path", &RecentDatabase::path),
                      json::member("display_name", &RecentDatabase::display_name),
                      json::member("last_opened", &RecentDatabase::last_opened),
                      json::member("exists", &RecentDatabase::exists, json::defaulted),
                      json::member("database_id", &RecentDatabase::database_id, json::defaulted),
                      json::member("set_aside", &RecentDatabase::set_aside, json::defaulted));
}

struct NewDatabase {
  std::filesystem::path path;
  std::string display_name;
  bool operator==(const NewDatabase&) const = default;
};
constexpr auto describe(json::For<NewDatabase>) {
  return json::record("NewDatabase", json::member("path", &NewDatabase::path),
                      json::member("display_name", &NewDatabase::display_name));
}

}  // namespace velk::app

namespace velk::app {

// At most this many databases are remembered, newest first.
inline constexpr std::size_t recent_limit = 10;

// Two paths name the same file when they are equal, or both resolve to the same full file name.
bool same_database_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The path made absolute, or kept as it came when that fails.
std::string absolute_database_path(const std::string& path);

// Puts `entry` in front after taking out every entry for the same file; keeps the first 10.
void remember_in_list(std::vector<RecentDatabase>& list, RecentDatabase entry);
// Takes out every entry for the same file; true when one was taken out.
bool forget_in_list(std::vector<RecentDatabase>& list, const std::string& path);
// The entries with "exists" and "set_aside" worked out afresh; `is_set_aside` is the backup
// services' test of a copy the program set aside.
std::vector<RecentDatabase> fresh_recent_entries(std::vector<RecentDatabase> list,
                                                 const std::function<bool(const std::string&)>& is_set_aside);

}  // namespace velk::app
