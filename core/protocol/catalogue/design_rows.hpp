// The commands of the designs people lay out: apps, forms, saved grids and styles, one row each, in the columns
// core/protocol/command_columns.hpp names; core/protocol/command_catalogue.hpp joins every area's rows. A file that
// names one of these kinds includes this list, not the whole catalogue, so that a command added to another area
// does not compile it again.
#pragma once

#include "core/design/design_args.hpp"
#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_DESIGN_COMMANDS(X) \
  VELK_COMMAND(X, list_apps, number(25), variant(ListApps), args(NoArgs), \
               answer(apps), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(apps)), handler(handle_list_apps)) \
  VELK_COMMAND(X, save_app, number(26), variant(SaveApp), args(SaveAppArgs), \
               answer(apps), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(saveApp, app, rename_from = null)), handler(handle_save_app)) \
  VELK_COMMAND(X, delete_app, number(27), variant(DeleteApp), args(DeleteAppArgs), \
               answer(apps), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(deleteApp, name)), handler(handle_delete_app)) \
  VELK_COMMAND(X, reorder_apps, number(28), variant(ReorderApps), args(ReorderAppsArgs), \
               answer(apps), rights(schema_change), notice(schema_changed), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(reorderApps, names)), handler(handle_reorder_apps)) \
  VELK_COMMAND(X, list_forms, number(44), variant(ListForms), args(ListFormsArgs), \
               answer(forms), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(by_hand), handler(handle_list_forms)) \
  VELK_COMMAND(X, save_form, number(45), variant(SaveForm), args(SaveFormArgs), \
               answer(form), rights(table_change), notice(none), since(v1_4_1), \
               desk(again_if_visible), formula(none), snapshot(none), finds(none), \
               page(by_hand), handler(handle_save_form)) \
  VELK_COMMAND(X, delete_form, number(46), variant(DeleteForm), args(DeleteFormArgs), \
               answer(done), rights(table_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(deleteForm, table, name)), handler(handle_delete_form)) \
  VELK_COMMAND(X, list_grids, number(47), variant(ListGrids), args(ListGridsArgs), \
               answer(grids), rights(table_read), notice(none), since(v1_7_3), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(grids, table)), handler(handle_list_grids)) \
  VELK_COMMAND(X, save_grid, number(48), variant(SaveGrid), args(SaveGridArgs), \
               answer(grid), rights(table_change), notice(schema_changed), since(v1_7_3), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(saveGrid, table, grid, rename_from = null)), handler(handle_save_grid)) \
  VELK_COMMAND(X, delete_grid, number(49), variant(DeleteGrid), args(DeleteGridArgs), \
               answer(grid_deleted), rights(table_change), notice(schema_changed), since(v1_7_3), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(by_hand), handler(handle_delete_grid)) \
  VELK_COMMAND(X, list_styles, number(72), variant(ListStyles), args(NoArgs), \
               answer(styles), rights(open_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(styles)), handler(handle_list_styles)) \
  VELK_COMMAND(X, save_style, number(73), variant(SaveStyle), args(SaveStyleArgs), \
               answer(style), rights(style_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(saveStyle, style, rename_from = null)), handler(handle_save_style)) \
  VELK_COMMAND(X, delete_style, number(74), variant(DeleteStyle), args(DeleteStyleArgs), \
               answer(done), rights(style_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(deleteStyle, name)), handler(handle_delete_style))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_DESIGN_COMMANDS)
}  // namespace velk::core::protocol
