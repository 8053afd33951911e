// Cutting a list of names (pins) to those a list of saved designs still holds.
#include "core/query/keep_listed_names.hpp"

#include <algorithm>

namespace velk::core::query {
namespace {

template <class Design, class Name>
std::vector<std::string> keep_named(std::vector<std::string> names, const std::vector<Design>& saved, Name name_of) {
  std::erase_if(names, [&](const std::string& name) {
    return std::none_of(saved.begin(), saved.end(), [&](const Design& d) { return name_of(d) == name; });
  });
  return names;
}

}  // namespace

std::vector<std::string> keep_listed_names(std::vector<std::string> names, const std::vector<SavedQuery>& saved) {
  return keep_named(std::move(names), saved, [](const SavedQuery& q) -> const std::string& { return q.name; });
}

std::vector<std::string> keep_listed_report_names(std::vector<std::string> names,
                                                  const std::vector<SavedReport>& saved) {
  return keep_named(std::move(names), saved, [](const SavedReport& r) -> const std::string& { return r.report.name; });
}

}  // namespace velk::core::query
