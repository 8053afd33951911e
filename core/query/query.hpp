// Query and SavedQuery: a worksheet of one table (groups, totals, an optional find, a sort).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/find/find.hpp"
#include "core/json/json.hpp"
#include "core/report/report_parts.hpp"

namespace velk::core::query {

struct Query {
  std::string table;
  std::vector<std::string> group_by{};
  std::vector<Total> summaries{};
  std::optional<Find> find{};  // written as null when there is none
  std::vector<SortBy> sort{};
  bool operator==(const Query&) const = default;
};

struct SavedQuery {
  std::string name;
  Query query;
  std::string created_at;
  std::string updated_at;
  bool operator==(const SavedQuery&) const = default;
};

// Every key is always written.
constexpr auto describe(json::For<Query>) {
  namespace j = json;
  return j::record("Query", j::member("table", &Query::table), j::member("group_by", &Query::group_by, j::defaulted),
                   j::member("summaries", &Query::summaries, j::defaulted),
                   j::member("find", &Query::find, j::defaulted), j::member("sort", &Query::sort, j::defaulted));
}

constexpr auto describe(json::For<SavedQuery>) {
  namespace j = json;
  return j::record("SavedQuery", j::member("name", &SavedQuery::name), j::member("query", &SavedQuery::query),
                   j::member("created_at", &SavedQuery::created_at), j::member("updated_at", &SavedQuery::updated_at));
}

}  // namespace velk::core::query
