// Arrivals: reading start arguments and queueing what they bring for a window.
#include "shell/arrivals/arrivals.hpp"

#include <algorithm>
#include <cstdint>

#include "shell/path_text.hpp"

namespace velk::shell {
namespace {

// Decodes one UTF-8 sequence at s[i]; answers the code point and its length (1 for a stray byte).
std::pair<std::uint32_t, std::size_t> code_point_at(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  const auto more = [&](std::size_t n) -> std::uint32_t {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + n]) & 0x3F);
  };
  if (b0 < 0x80) return {b0, 1};
  if ((b0 & 0xE0) == 0xC0 && i + 1 < s.size()) return {((b0 & 0x1Fu) << 6) | more(1), 2};
  if ((b0 & 0xF0) == 0xE0 && i + 2 < s.size()) return {((b0 & 0x0Fu) << 12) | (more(1) << 6) | more(2), 3};
  if ((b0 & 0xF8) == 0xF0 && i + 3 < s.size()) {
    return {((b0 & 0x07u) << 18) | (more(1) << 12) | (more(2) << 6) | more(3), 4};
  }
  return {0xFFFD, 1};
}

bool is_unicode_space(std::uint32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_link_space(std::uint32_t c) { return (is_unicode_space(c) && c != 0x85) || c == 0xFEFF; }

template <typename Pred>
std::string_view trim_by(std::string_view text, Pred is_space) {
  std::size_t start = 0;
  while (start < text.size()) {
    auto [c, n] = code_point_at(text, start);
    if (!is_space(c)) break;
    start += n;
  }
  std::size_t end = start;
  std::size_t last_kept = start;
  while (end < text.size()) {
    auto [c, n] = code_point_at(text, end);
    end += n;
    if (!is_space(c)) last_kept = end;
  }
  return text.substr(start, last_kept - start);
}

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

Json arrivals_json(const Arrivals& arrivals) {
  Json news = Json::array();
  for (const NewDatabase& d : arrivals.new_databases) {
    news.push_back(Json{{"path", d.path}, {"display_name", d.display_name}});
  }
  return Json{{"links", arrivals.links}, {"files", arrivals.files}, {"new_databases", std::move(news)}};
}

std::string_view trim_link_space(std::string_view text) { return trim_by(text, is_link_space); }

std::optional<std::string> start_argument_link(std::string_view argument) {
  const std::string_view trimmed = trim_link_space(argument);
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
    if (a.starts_with('-') || start_argument_link(a) || trim_by(a, is_unicode_space).empty()) continue;
    const fs::path given(a);
    const fs::path path = given.is_absolute() ? given : working_folder / given;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
      const fs::path candidate = path / "My Database.vlk";
      if (fs::is_regular_file(candidate, ec)) {
        arrivals.files.push_back(path_text(candidate));
      } else {
        arrivals.new_databases.push_back({path_text(candidate), "My Database"});
      }
    } else {
      arrivals.files.push_back(path_text(path));
    }
  }
  return arrivals;
}

bool ArrivalsQueue::add_link(std::string_view link) {
  const std::string_view trimmed = trim_link_space(link);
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
