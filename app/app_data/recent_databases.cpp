// The recent databases list: remembering, forgetting and refreshing its entries.
#include "app/app_data/recent_databases.hpp"

#include <algorithm>
#include <system_error>

namespace velk::app {

bool same_database_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a == b) return true;
  std::error_code ea, eb;
  auto fa = std::filesystem::canonical(a, ea);
  auto fb = std::filesystem::canonical(b, eb);
  return !ea && !eb && fa == fb;
}

std::string absolute_database_path(const std::string& path) {
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

void remember_in_list(std::vector<RecentDatabase>& list, RecentDatabase entry) {
  std::erase_if(list, [&](const RecentDatabase& e) { return same_database_file(e.path, entry.path); });
  list.insert(list.begin(), std::move(entry));
  if (list.size() > recent_limit) list.resize(recent_limit);
}

bool forget_in_list(std::vector<RecentDatabase>& list, const std::string& path) {
  return std::erase_if(list, [&](const RecentDatabase& e) { return same_database_file(e.path, path); }) > 0;
}

std::vector<RecentDatabase> fresh_recent_entries(std::vector<RecentDatabase> list,
                                                 const std::function<bool(const std::string&)>& is_set_aside) {
  for (RecentDatabase& e : list) {
    std::error_code ec;
    e.exists = std::filesystem::exists(e.path, ec) && !ec;
    e.set_aside = is_set_aside(e.path);
  }
  return list;
}

}  // namespace velk::app
