// The commands of variables, one row each, in the columns core/protocol/command_columns.hpp names;
// core/protocol/command_catalogue.hpp joins every area's rows. A file that names one of these kinds includes this
// list, not the whole catalogue, so that a command added to another area does not compile it again.
#pragma once

#include "core/protocol/command_columns.hpp"
#include "core/protocol/command_kind.hpp"
#include "core/variable/variable_args.hpp"

// clang-format off
#define VELK_VARIABLE_COMMANDS(X) \
  VELK_COMMAND(X, list_variables, number(50), variant(ListVariables), args(ListVariablesArgs), \
               answer(variables), rights(table_read), notice(none), since(v1_7_4), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(variables, table)), handler(handle_list_variables)) \
  VELK_COMMAND(X, save_variable, number(51), variant(SaveVariable), args(SaveVariableArgs), \
               answer(variable), rights(schema_change), notice(schema_changed), since(v1_7_4), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(saveVariable, table, ident, name, field_type, starts)), handler(handle_save_variable)) \
  VELK_COMMAND(X, delete_variable, number(52), variant(DeleteVariable), args(TableVariableArgs), \
               answer(done), rights(schema_change), notice(schema_changed), since(v1_7_4), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(call(deleteVariable, table, ident)), handler(handle_delete_variable)) \
  VELK_COMMAND(X, variable_usage, number(53), variant(VariableUsage), args(TableVariableArgs), \
               answer(variable_usage), rights(table_read), notice(none), since(v1_7_4), \
               desk(none), formula(none), snapshot(none), finds(none), \
               page(none), handler(handle_variable_usage))
// clang-format on

namespace velk::core::protocol {
VELK_KINDS(VELK_VARIABLE_COMMANDS)
}  // namespace velk::core::protocol
