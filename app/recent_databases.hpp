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

#include <filesystem>
#include <functional>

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
