// The commands of macros, one row each, in the columns core/protocol/command_columns.hpp names;
// core/protocol/command_catalogue.hpp joins every area's rows. A file that names one of these kinds includes this
// list, not the whole catalogue, so that a command added to another area does not compile it again.
#pragma once

#include "core/macro/macro_args.hpp"
#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_MACRO_COMMANDS(X) \
  VELK_COMMAND(X, list_macros, number(54), variant(ListMacros), args(ListMacrosArgs), \
               answer(macros), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(by_hand), handler(handle_list_macros)) \
  VELK_COMMAND(X, save_macro, number(55), variant(SaveMacro), args(SaveMacroArgs), \
               answer(macro), rights(table_change), notice(none), since(v1_4_1), \
               desk(again_if_visible), formula(none), snapshot(none), finds(none), \
               page(by_hand), handler(handle_save_macro)) \
  VELK_COMMAND(X, delete_macro, number(56), variant(DeleteMacro), args(DeleteMacroArgs), \
               answer(done), rights(table_change), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(deleteMacro, table, name)), handler(handle_delete_macro)) \
  VELK_COMMAND(X, macro_usage, number(57), variant(MacroUsage), args(MacroUsageArgs), \
               answer(macro_usage), rights(table_read), notice(none), since(v1_4_1), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(macroUsage, table, name)), handler(handle_macro_usage))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_MACRO_COMMANDS)
}  // namespace velk::core::protocol
