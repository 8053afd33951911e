// The commands of macros, one row each, in the columns core/protocol/command_catalogue.hpp tells; it joins
// every area's rows. A file that names one of these kinds includes this list, not the whole catalogue, so that
// a command added to another area does not compile it again.
#pragma once

#include "core/macro/macro_args.hpp"
#include "core/protocol/command_kind.hpp"

// clang-format off
#define VELK_MACRO_COMMANDS(X) \
  X(list_macros, 54, ListMacros, ListMacrosArgs, macros, table_read, none, v1_4_1, none, none, none, none, by_hand, handle_list_macros) \
  X(save_macro, 55, SaveMacro, SaveMacroArgs, macro, table_change, none, v1_4_1, again_if_visible, none, none, none, by_hand, handle_save_macro) \
  X(delete_macro, 56, DeleteMacro, DeleteMacroArgs, done, table_change, none, v1_4_1, none, none, none, none, call(deleteMacro, table, name), handle_delete_macro) \
  X(macro_usage, 57, MacroUsage, MacroUsageArgs, macro_usage, table_read, none, v1_4_1, none, none, none, none, call(macroUsage, table, name), handle_macro_usage)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_MACRO_COMMANDS)
}  // namespace velk::core::protocol
