// The JSON forms of the arguments of the form, grid, style and app commands.
#pragma once

#include "core/design/design_args.hpp"
#include "core/design/form_json.hpp"
#include "core/design/grid_style_app_json.hpp"
#include "core/json/json.hpp"

namespace velk::core {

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

}  // namespace velk::core
