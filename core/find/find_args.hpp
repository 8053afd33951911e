// The arguments of list_finds, save_find, delete_find and find_usage.
#pragma once

#include <optional>
#include <string>

#include "core/find/find.hpp"
#include "core/json/json.hpp"
#include "core/value/convert/value_json.hpp"

namespace velk::core::find {

struct ListFindsArgs {
  std::string table;
  bool operator==(const ListFindsArgs&) const = default;
};
struct SaveFindArgs {
  std::string table;
  std::string name;
  Find find;
  std::optional<std::string> rename_from{};  // written as null when absent
  bool operator==(const SaveFindArgs&) const = default;
};
struct DeleteFindArgs {
  std::string table;
  std::string name;
  bool operator==(const DeleteFindArgs&) const = default;
};
struct FindUsageArgs {
  std::string table;
  std::string name;
  bool operator==(const FindUsageArgs&) const = default;
};

constexpr auto describe(json::For<ListFindsArgs>) {
  return json::record("ListFinds", json::member("table", &ListFindsArgs::table));
}
constexpr auto describe(json::For<SaveFindArgs>) {
  namespace j = json;
  return j::record("SaveFind", j::member("table", &SaveFindArgs::table), j::member("name", &SaveFindArgs::name),
                   j::member("find", &SaveFindArgs::find), j::member("rename_from", &SaveFindArgs::rename_from));
}
constexpr auto describe(json::For<DeleteFindArgs>) {
  namespace j = json;
  return j::record("DeleteFind", j::member("table", &DeleteFindArgs::table), j::member("name", &DeleteFindArgs::name));
}
constexpr auto describe(json::For<FindUsageArgs>) {
  namespace j = json;
  return j::record("FindUsage", j::member("table", &FindUsageArgs::table), j::member("name", &FindUsageArgs::name));
}

}  // namespace velk::core::find
