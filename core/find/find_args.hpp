// The arguments of list_finds, save_find, delete_find and find_usage.
#pragma once

#include <optional>
#include <string>

#include "core/find/find.hpp"

namespace velk::core {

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

}  // namespace velk::core
