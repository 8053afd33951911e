// Arrivals: reading start arguments and queueing what they bring for a window.
#include "shell/arrivals/arrivals.hpp"

#include <algorithm>
#include <cstdint>

#include "app/text_trim.hpp"
#include "core/json/path_text.hpp"
#include "core/value/errors/file_place.hpp"

namespace velk::shell {
namespace {

bool starts_with_velk(std::string_view text) {
  if (text.size() < 5) return false;
  std::string head(text.substr(0, 5));
  std::transform(head.begin(), head.end(), head.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
  return head == "velk:";
}

template <typename T>
bool add_once(std::vector<T>& list, T item) {
  if (list.size() >= ArrivalsQueue::most_waiting) return false;
  if (std::find(list.begin(), list.end(), item) != list.end()) return false;
  list.push_back(std::move(item));
  return true;
}

}  // namespace

std::optional<std::string> start_argument_link(std::string_view argument) {
  const std::string_view trimmed = app::trim_link_space(argument);
  if (!starts_with_velk(trimmed)) return std::nullopt;
  return std::string(trimmed);
}

std::vector<std::string> start_links(const std::vector<std::string>& arguments) {
  std::vector<std::string> links;
  for (const std::string& a : arguments) {
    if (auto link = start_argument_link(a)) links.push_back(std::move(*link));
  }
  return links;
}

Arrivals second_start_arrivals(const std::vector<std::string>& arguments, const std::filesystem::path& working_folder) {
  namespace fs = std::filesystem;
  Arrivals arrivals;
  arrivals.links = start_links(arguments);
  for (const std::string& a : arguments) {
    if (a.starts_with('-') || start_argument_link(a) || core::value::trim_white_space(a).empty()) continue;
    const fs::path given(a);
    const fs::path path = given.is_absolute() ? given : working_folder / given;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      const fs::path candidate = path / "My Database.vlk";
      if (fs::is_regular_file(candidate, ec)) {
        arrivals.files.push_back(core::json::path_text(candidate.native()));
      } else {
        arrivals.new_databases.push_back({core::json::path_text(candidate.native()), "My Database"});
      }
    } else {
      arrivals.files.push_back(core::json::path_text(path.native()));
    }
  }
  return arrivals;
}

bool ArrivalsQueue::add_link(std::string_view link) {
  const std::string_view trimmed = app::trim_link_space(link);
  if (!starts_with_velk(trimmed)) return false;
  std::scoped_lock hold(lock_);
  return add_once(waiting_.links, std::string(trimmed));
}

bool ArrivalsQueue::add_file(std::string_view path) {
  std::scoped_lock hold(lock_);
  return add_once(waiting_.files, std::string(path));
}

bool ArrivalsQueue::add_new_database(NewDatabase database) {
  std::scoped_lock hold(lock_);
  return add_once(waiting_.new_databases, std::move(database));
}

Arrivals ArrivalsQueue::take() {
  std::scoped_lock hold(lock_);
  return std::exchange(waiting_, Arrivals{});
}

}  // namespace velk::shell
