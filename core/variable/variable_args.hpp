// The arguments of save_variable, list_variables, delete_variable and variable_usage.
#pragma once

#include <optional>
#include <string>

#include "core/json/json.hpp"
#include "core/variable/variable.hpp"

namespace velk::core::variable {

// Without an ident the engine makes a new variable; a null starting value means none.
struct SaveVariableArgs {
  std::string table;
  std::optional<std::string> ident{};
  std::string name;
  FieldType field_type;
  std::optional<Value> starts{};
  bool operator==(const SaveVariableArgs&) const = default;
};

struct ListVariablesArgs {
  std::string table;
  bool operator==(const ListVariablesArgs&) const = default;
};

// delete_variable and variable_usage.
struct TableVariableArgs {
  std::string table;
  std::string ident;
  bool operator==(const TableVariableArgs&) const = default;
};

// All five keys are always written, ident and starts as null when absent.
constexpr auto describe(json::For<SaveVariableArgs>) {
  namespace j = json;
  return j::record("SaveVariable", j::member("table", &SaveVariableArgs::table),
                   j::member("ident", &SaveVariableArgs::ident), j::member("name", &SaveVariableArgs::name),
                   j::member("field_type", &SaveVariableArgs::field_type),
                   j::member("starts", &SaveVariableArgs::starts));
}

constexpr auto describe(json::For<ListVariablesArgs>) {
  return json::record("ListVariables", json::member("table", &ListVariablesArgs::table));
}

constexpr auto describe(json::For<TableVariableArgs>) {
  namespace j = json;
  return j::record("TableVariable", j::member("table", &TableVariableArgs::table),
                   j::member("ident", &TableVariableArgs::ident));
}

}  // namespace velk::core::variable
