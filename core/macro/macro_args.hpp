// The arguments of list_macros, save_macro, delete_macro and macro_usage.
#pragma once

#include <optional>
#include <string>

#include "core/macro/macro.hpp"
#include "core/json/json.hpp"

namespace velk::core::macro {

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

// Argument records: objects only, named "struct variant Command::..." by the catalogue.
constexpr auto describe(json::For<ListMacrosArgs>) {
  namespace j = json;
  return j::record("ListMacros", j::member("table", &ListMacrosArgs::table));
}

constexpr auto describe(json::For<SaveMacroArgs>) {
  namespace j = json;
  return j::record("SaveMacro", j::member("table", &SaveMacroArgs::table), j::member("macro", &SaveMacroArgs::macro),
                   j::member("rename_from", &SaveMacroArgs::rename_from));
}

constexpr auto describe(json::For<DeleteMacroArgs>) {
  namespace j = json;
  return j::record("DeleteMacro", j::member("table", &DeleteMacroArgs::table),
                   j::member("name", &DeleteMacroArgs::name));
}

constexpr auto describe(json::For<MacroUsageArgs>) {
  namespace j = json;
  return j::record("MacroUsage", j::member("table", &MacroUsageArgs::table), j::member("name", &MacroUsageArgs::name));
}

}  // namespace velk::core::macro
