// The commands of the designs people lay out: apps, forms, saved grids and styles, one row each, in the
// columns core/protocol/command_catalogue.hpp tells; it joins every area's rows. A file that names one of
// these kinds includes this list, not the whole catalogue, so that a command added to another area does not
// compile it again.
#pragma once

#include "core/design/design_args.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_DESIGN_COMMANDS(X) \
  X(list_apps, 25, ListApps, NoArgs, apps, open_read, none, v1_4_1, none, none, none, none, call(apps), handle_list_apps) \
  X(save_app, 26, SaveApp, SaveAppArgs, apps, schema_change, schema_changed, v1_4_1, none, none, none, none, call(saveApp, app, rename_from = null), handle_save_app) \
  X(delete_app, 27, DeleteApp, DeleteAppArgs, apps, schema_change, schema_changed, v1_4_1, none, none, none, none, call(deleteApp, name), handle_delete_app) \
  X(reorder_apps, 28, ReorderApps, ReorderAppsArgs, apps, schema_change, schema_changed, v1_4_1, none, none, none, none, call(reorderApps, names), handle_reorder_apps) \
  X(list_forms, 44, ListForms, ListFormsArgs, forms, table_read, none, v1_4_1, none, none, none, none, by_hand, handle_list_forms) \
  X(save_form, 45, SaveForm, SaveFormArgs, form, table_change, none, v1_4_1, again_if_visible, none, none, none, by_hand, handle_save_form) \
  X(delete_form, 46, DeleteForm, DeleteFormArgs, done, table_change, none, v1_4_1, none, none, none, none, call(deleteForm, table, name), handle_delete_form) \
  X(list_grids, 47, ListGrids, ListGridsArgs, grids, table_read, none, v1_7_3, none, none, none, none, call(grids, table), handle_list_grids) \
  X(save_grid, 48, SaveGrid, SaveGridArgs, grid, table_change, schema_changed, v1_7_3, none, none, none, none, call(saveGrid, table, grid, rename_from = null), handle_save_grid) \
  X(delete_grid, 49, DeleteGrid, DeleteGridArgs, grid_deleted, table_change, schema_changed, v1_7_3, none, none, none, none, by_hand, handle_delete_grid) \
  X(list_styles, 72, ListStyles, NoArgs, styles, open_read, none, v1_4_1, none, none, none, none, call(styles), handle_list_styles) \
  X(save_style, 73, SaveStyle, SaveStyleArgs, style, style_change, none, v1_4_1, none, none, none, none, call(saveStyle, style, rename_from = null), handle_save_style) \
  X(delete_style, 74, DeleteStyle, DeleteStyleArgs, done, style_change, none, v1_4_1, none, none, none, none, call(deleteStyle, name), handle_delete_style)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_DESIGN_COMMANDS)
}  // namespace velk::core::protocol
