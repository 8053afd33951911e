// The lists of "web-pages.json": adding entries, and finding the last one that matches.
#include "app/app_data/remembered_pages.hpp"

#include <algorithm>

namespace velk::app {
namespace {

template <class T>
void keep_last(std::vector<T>& list) {
  if (list.size() > remembered_limit) list.erase(list.begin(), list.end() - remembered_limit);
}

bool same_report(const Kept& k, std::string_view database, std::string_view report) {
  return k.database == database && k.report == report;
}

bool has_template(const Remembered& r, std::string_view path) {
  return std::find(r.templates.begin(), r.templates.end(), path) != r.templates.end();
}

}  // namespace

void remember_kept(std::vector<Kept>& list, Kept kept) {
  std::erase(list, kept);
  list.push_back(std::move(kept));
  keep_last(list);
}

void replace_kept(std::vector<Kept>& list, Kept kept) {
  std::erase_if(list, [&](const Kept& k) { return same_report(k, kept.database, kept.report); });
  list.push_back(std::move(kept));
  keep_last(list);
}

void remember_template_path(std::vector<std::string>& templates, std::string path) {
  std::erase(templates, path);
  templates.push_back(std::move(path));
  keep_last(templates);
}

bool is_granted_page(const Remembered& r, const Kept& page) {
  return std::find(r.granted.begin(), r.granted.end(), page) != r.granted.end();
}

std::optional<std::string> web_page_saved_path(const Remembered& r, std::string_view database,
                                               std::string_view report) {
  for (auto it = r.saved.rbegin(); it != r.saved.rend(); ++it) {
    if (same_report(*it, database, report)) return it->path;
  }
  return std::nullopt;
}

std::optional<std::string> pick_web_template(const Remembered& r, std::string_view database, std::string_view report,
                                             std::optional<std::string_view> asked) {
  if (asked && has_template(r, *asked)) return std::string(*asked);
  for (auto it = r.chosen_templates.rbegin(); it != r.chosen_templates.rend(); ++it) {
    if (same_report(*it, database, report) && has_template(r, it->path)) return it->path;
  }
  return std::nullopt;
}

}  // namespace velk::app
