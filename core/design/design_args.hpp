// The arguments of the form, grid, style and app commands.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/design/app.hpp"
#include "core/design/form.hpp"
#include "core/design/grid.hpp"
#include "core/design/style.hpp"
#include "core/json/json.hpp"

namespace velk::core::design {

struct ListFormsArgs {
  std::string table;
  bool operator==(const ListFormsArgs&) const = default;
};
struct SaveFormArgs {
  std::string table;
  Form form;
  std::optional<std::string> rename_from{};  // written as null when absent
  bool operator==(const SaveFormArgs&) const = default;
};
struct DeleteFormArgs {
  std::string table;
  std::string name;
  bool operator==(const DeleteFormArgs&) const = default;
};

struct ListGridsArgs {
  std::string table;
  bool operator==(const ListGridsArgs&) const = default;
};
struct SaveGridArgs {
  std::string table;
  Grid grid;
  std::optional<std::string> rename_from{};
  bool operator==(const SaveGridArgs&) const = default;
};
struct DeleteGridArgs {
  std::string table;
  std::string name;
  bool operator==(const DeleteGridArgs&) const = default;
};

struct SaveStyleArgs {
  Style style;
  std::optional<std::string> rename_from{};
  bool operator==(const SaveStyleArgs&) const = default;
};
struct DeleteStyleArgs {
  std::string name;
  bool operator==(const DeleteStyleArgs&) const = default;
};

struct SaveAppArgs {
  design::App app;
  std::optional<std::string> rename_from{};
  bool operator==(const SaveAppArgs&) const = default;
};
struct DeleteAppArgs {
  std::string name;
  bool operator==(const DeleteAppArgs&) const = default;
};
struct ReorderAppsArgs {
  std::vector<std::string> names{};
  bool operator==(const ReorderAppsArgs&) const = default;
};

// Every member is always written; an absent rename_from as null.
constexpr auto describe(json::For<ListFormsArgs>) {
  return json::record("ListForms", json::member("table", &ListFormsArgs::table));
}
constexpr auto describe(json::For<SaveFormArgs>) {
  namespace j = json;
  return j::record("SaveForm", j::member("table", &SaveFormArgs::table), j::member("form", &SaveFormArgs::form),
                   j::member("rename_from", &SaveFormArgs::rename_from));
}
constexpr auto describe(json::For<DeleteFormArgs>) {
  namespace j = json;
  return j::record("DeleteForm", j::member("table", &DeleteFormArgs::table), j::member("name", &DeleteFormArgs::name));
}

constexpr auto describe(json::For<ListGridsArgs>) {
  return json::record("ListGrids", json::member("table", &ListGridsArgs::table));
}
constexpr auto describe(json::For<SaveGridArgs>) {
  namespace j = json;
  return j::record("SaveGrid", j::member("table", &SaveGridArgs::table), j::member("grid", &SaveGridArgs::grid),
                   j::member("rename_from", &SaveGridArgs::rename_from));
}
constexpr auto describe(json::For<DeleteGridArgs>) {
  namespace j = json;
  return j::record("DeleteGrid", j::member("table", &DeleteGridArgs::table), j::member("name", &DeleteGridArgs::name));
}

constexpr auto describe(json::For<SaveStyleArgs>) {
  namespace j = json;
  return j::record("SaveStyle", j::member("style", &SaveStyleArgs::style),
                   j::member("rename_from", &SaveStyleArgs::rename_from));
}
constexpr auto describe(json::For<DeleteStyleArgs>) {
  return json::record("DeleteStyle", json::member("name", &DeleteStyleArgs::name));
}

constexpr auto describe(json::For<SaveAppArgs>) {
  namespace j = json;
  return j::record("SaveApp", j::member("app", &SaveAppArgs::app), j::member("rename_from", &SaveAppArgs::rename_from));
}
constexpr auto describe(json::For<DeleteAppArgs>) {
  return json::record("DeleteApp", json::member("name", &DeleteAppArgs::name));
}
constexpr auto describe(json::For<ReorderAppsArgs>) {
  return json::record("ReorderApps", json::member("names", &ReorderAppsArgs::names));
}

}  // namespace velk::core::design
