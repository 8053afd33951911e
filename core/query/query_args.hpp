// The arguments of run_query, save_query and of the four commands that name one saved query.
#pragma once

#include <optional>
#include <string>

#include "core/json/json.hpp"
#include "core/query/query.hpp"

namespace velk::core::query {

struct RunQueryArgs {
  Query query;
  bool operator==(const RunQueryArgs&) const = default;
};

struct SaveQueryArgs {
  std::string name;
  Query query;
  std::optional<std::string> rename_from{};  // written as null when absent
  bool operator==(const SaveQueryArgs&) const = default;
};

// delete_query, query_usage, pin_query and unpin_query: the name, taken unchanged.
struct QueryNameArgs {
  std::string name;
  bool operator==(const QueryNameArgs&) const = default;
};

constexpr auto describe(json::For<RunQueryArgs>) {
  return json::record("RunQuery", json::member("query", &RunQueryArgs::query));
}

constexpr auto describe(json::For<SaveQueryArgs>) {
  namespace j = json;
  return j::record("SaveQuery", j::member("name", &SaveQueryArgs::name), j::member("query", &SaveQueryArgs::query),
                   j::member("rename_from", &SaveQueryArgs::rename_from));
}

constexpr auto describe(json::For<QueryNameArgs>) {
  return json::record("QueryName", json::member("name", &QueryNameArgs::name));
}

}  // namespace velk::core::query
