// The commands of variables, one row each, in the columns core/protocol/command_catalogue.hpp tells; it joins
// every area's rows. A file that names one of these kinds includes this list, not the whole catalogue, so that
// a command added to another area does not compile it again.
#pragma once

#include "core/protocol/command_kind.hpp"
#include "core/variable/variable_args.hpp"

// clang-format off
#define VELK_VARIABLE_COMMANDS(X) \
  X(list_variables, 50, ListVariables, ListVariablesArgs, variables, table_read, none, v1_7_4, none, none, none, none, call(variables, table), handle_list_variables) \
  X(save_variable, 51, SaveVariable, SaveVariableArgs, variable, schema_change, schema_changed, v1_7_4, none, none, none, none, call(saveVariable, table, ident, name, field_type, starts), handle_save_variable) \
  X(delete_variable, 52, DeleteVariable, TableVariableArgs, done, schema_change, schema_changed, v1_7_4, none, none, none, none, call(deleteVariable, table, ident), handle_delete_variable) \
  X(variable_usage, 53, VariableUsage, TableVariableArgs, variable_usage, table_read, none, v1_7_4, none, none, none, none, none, handle_variable_usage)
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_VARIABLE_COMMANDS)
}  // namespace velk::core::protocol
