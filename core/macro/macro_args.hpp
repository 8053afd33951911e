// The arguments of list_macros, save_macro, delete_macro and macro_usage.
#pragma once

#include <optional>
#include <string>

#include "core/macro/macro.hpp"

namespace velk::core {

struct ListMacrosArgs {
  std::string table;
  bool operator==(const ListMacrosArgs&) const = default;
};

struct SaveMacroArgs {
  std::string table;
  Macro macro;
  std::optional<std::string> rename_from{};  // written as null when absent
  bool operator==(const SaveMacroArgs&) const = default;
};

struct DeleteMacroArgs {
  std::string table;
  std::string name;
  bool operator==(const DeleteMacroArgs&) const = default;
};

struct MacroUsageArgs {
  std::string table;
  std::string name;
  bool operator==(const MacroUsageArgs&) const = default;
};

}  // namespace velk::core
